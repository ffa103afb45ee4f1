#pragma once

#include <QSqlDatabase>
#include <QString>

namespace velmar {

// A backup of the shared database is the same .mdbB file a workstation writes: its subjects,
// answers, item texts and history of norm tables as a subjects file (DBTARVO.mdb), every table
// of that file with the program's fields
// and NOCASE indexes, so that the backup checks take it and it restores into a single
// workstation as well as back into the shared database.

// Writes that file at path (an empty file, as TemporaryFile makes it), the rows read in one
// REPEATABLE READ transaction, or in the caller's own transaction when one is open.
bool writeSharedSubjectsFile(const QSqlDatabase &shared, const QString &path, QString *error);

// In the caller's transaction on the shared database: waits for no one, and takes the lock
// that every writing transaction shares (SqlDialect::kWriteLock) for itself alone. False with
// busy set while another workstation is writing.
bool lockOutSharedWriters(const QSqlDatabase &shared, bool *busy, QString *error);

// In the caller's transaction: every table of the subjects file (the subjects, answers, item
// texts, norm history) replaced by those of a checked subjects file, in its stored order.
bool replaceSharedSubjects(const QSqlDatabase &shared, const QString &path, QString *error);

} // namespace velmar
