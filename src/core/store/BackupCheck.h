#pragma once

#include <QByteArray>
#include <QString>

namespace velmar {

// What a backup must be before it may replace the subjects database.

// The first 100 bytes of an SQLite file with a page size SQLite can have (a power of two from
// 512 to 65,536), whose page count times that size is the file's size, as SQLite keeps it in
// every file it writes (a longer file, with a sparse tail, is refused): read before a byte of
// the file is copied.
inline constexpr int kDatabaseHeaderSize = 100;
bool hasDatabaseHeader(const QByteArray &head, qint64 fileSize, QString *error);

// The subjects database exactly as the program makes it: its tables with their columns, rowid
// tables without foreign keys, and no entry but those and the program's own indexes (an older
// file may lack an index, and all the tables added later); no trigger, view or other table.
// PRAGMA integrity_check ok. Reads only, with the file's schema untrusted.
bool isSoundSubjectsDatabase(const QString &path, QString *error);

// Makes the program's tables (those added later) and indexes that the file lacks.
bool completeSubjectsFile(const QString &path, QString *error);

} // namespace velmar
