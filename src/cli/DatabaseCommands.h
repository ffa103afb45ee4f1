#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace velmar {

class DataStore;

// velmar-cli's side of the clinic's shared database: the --database option and the
// "database" command.

// Refuses (CliRefused, the Persian reason on err) a --database value that is not a usable
// postgresql:// URL or that holds a password; CliDone otherwise.
int checkDatabaseOption(const QString &url, QTextStream &err);

// database init (on --database URL, else database.ini's) and database copy URL (the folder's
// own files into that database).
int runDatabaseCommand(const QString &folder, const QString &databaseOption, const QStringList &arguments,
                       QTextStream &out, QTextStream &err);

} // namespace velmar
