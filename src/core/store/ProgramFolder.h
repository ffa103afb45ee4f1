#pragma once

#include <QString>

class QProcessEnvironment;

namespace velmar {

// A file of this name beside the executable makes the copy portable: its data stays there.
inline QString portableMarkerName() { return QStringLiteral("velmar.portable"); }

// Where the data lives: dataOverride when given; else the executable's folder when it holds
// the portable marker; else $XDG_DATA_HOME/velmar (~/.local/share/velmar when XDG_DATA_HOME is
// unset or not absolute). The program and velmar-cli both decide here.
QString chooseProgramFolder(const QString &executableFolder, const QString &dataOverride,
                            const QProcessEnvironment &environment);

// Creates a missing program folder, and every missing folder above it, owner-only; a folder
// that is there is made owner-only too (its group and others lose every right), said once on
// stderr. On failure, message holds the Persian text for the user.
bool createProgramFolder(const QString &folder, QString *message);

} // namespace velmar
