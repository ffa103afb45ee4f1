#pragma once

#include <QString>

class QTextStream;

namespace velmar {

// velmar-cli's side of the clinic's shared database: the --database option and the
// "database" command.

// Refuses (CliRefused, the Persian reason on err) a --database value that is not a usable
// postgresql:// URL or that holds a password; CliDone otherwise.
int checkDatabaseOption(const QString &url, QTextStream &err);

// database init: our tables and shipped rows made in the empty shared database at url.
int initDatabase(const QString &url, QTextStream &out, QTextStream &err);

// database upgrade: the shared database at url, made by the version before, brought to this
// version's schema.
int upgradeDatabase(const QString &url, QTextStream &out, QTextStream &err);

// database copy: the folder's own files copied into the initialised shared database at url.
int copyIntoDatabase(const QString &folder, const QString &url, QTextStream &out, QTextStream &err);

} // namespace velmar
