#pragma once

#include "core/store/Schema.h"

#include <QSqlDatabase>
#include <QString>

namespace velmar {

// Builds a database file as the program ships it: tables, indexes and shipped rows.
// The file is built under a unique name beside its final one, owner-only from its first byte,
// and moved into place only when complete and only if the name is still free. True when a
// file is in place: this one, or one another start placed there first.
bool createShippedDatabase(StoreFile file, const QString &path, QString *error);

// The rows a file ships with: item texts and the shipped norm table as the first of the history,
// the norms, the clinic row, the scratch row.
bool insertShippedRows(StoreFile file, QSqlDatabase &db, QString *error);

// The tables and indexes of an empty file as the program makes them.
bool createTables(StoreFile file, QSqlDatabase &db, QString *error);
// The indexes alone, those missing (a file from an older version may lack one).
bool createIndexes(StoreFile file, const QSqlDatabase &db, QString *error);
// The tables added later (TableSchema::addedLater) that a file from before them lacks, with
// their indexes, in one transaction; nothing is written when none is missing.
bool createLaterTables(StoreFile file, const QSqlDatabase &db, QString *error);

// Whether the file open on db is a database of ours: SQLite, with every table and field (a table
// added later may be missing). Reads only.
bool hasOurSchema(StoreFile file, const QSqlDatabase &db, QString *error);

// The same for a file by its path, on a connection of its own. A journal left by a crash is
// rolled back first; nothing else is written.
bool isOurDatabase(StoreFile file, const QString &path, QString *error);

} // namespace velmar
