#pragma once

#include "Schema.h"

#include <QString>

namespace velmar {

// Builds a database file as the program ships it: tables, indexes and shipped rows.
// The file is built beside its final name and renamed into place only when complete,
// readable and writable by its owner only.
bool createShippedDatabase(StoreFile file, const QString &path, QString *error);

// Whether an existing file is a database of ours: SQLite, with every table and field.
bool isOurDatabase(StoreFile file, const QString &path, QString *error);

// Restricts a file the program created to its owner: it may hold clinical data.
bool restrictToOwner(const QString &path);

} // namespace velmar
