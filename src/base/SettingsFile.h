#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace velmar {

// A plain-text settings file that a clinic's distributor edits: "key=value" lines, keys and
// values trimmed; blank lines, lines starting with '#' or ';', and lines without '=' are passed
// over. A missing or unreadable file gives no entries, so the compiled-in defaults stand.
QList<std::pair<QString, QString>> readSettingsFile(const QString &path);

} // namespace velmar
