#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmar {

class DataStore;

// What a clinic's norm table may hold: T scores are whole numbers in this range.
inline constexpr int kLowestTScore = -100;
inline constexpr int kHighestTScore = 200;

// A norm table as PPP holds it: its rows (Code, NM … CM, NF … CF) in stored order, and where they
// come from.
struct StoredNormTable {
    QString source;          // the clinic's text; for the shipped table, its name
    bool provisional = true; // the table the program ships, until a clinic loads its own
    QList<QStringList> rows;

    // The same source, and every raw score looks up the same T scores (the first row of a code
    // wins, as in the look-up).
    bool sameAs(const StoredNormTable &other) const;
    // As the norms import stores a table: the raw scores 0..48 once each, every T score a whole
    // number in ASCII digits (an optional '-') from kLowestTScore to kHighestTScore, and a source.
    // A table from outside (a backup's) is put in use only when it is.
    bool isWellFormed() const;
};

// Every norm table the clinic has used, in table NormHistory of the subjects file (so that a
// backup carries it): each under its number, with its source, when it was made and its rows, the
// one in use marked. The table in use is also PPP in the norms file, which scoring reads; every
// change writes both in one transaction (the norms file attached to the subjects connection, or
// the one shared database), so the history never claims a table that was not put in use, nor
// lacks the one in use. A file changed behind the program's back (an older subjects file, one
// restored with its own history, a norms file made anew) is set right by reconcile(), which every
// opening of the store runs.
namespace NormHistory {

QString shippedSource(); // the shipped table's name: "جدول همراه برنامه"
// PPP's fields. A row of the history holds its own fields (Number, Source, Provisional, Made,
// InUse), then these.
QStringList normFields();
QStringList entryFields();

struct Entry {
    int number = 0;
    QString made; // ISO 8601, local time; empty when not known (a table recorded from PPP)
    bool inUse = false;
    StoredNormTable table;

    // The Persian date and time of day it was made ("1403/01/06 09:05"), "-" when not known.
    QString madeText() const;
};

// The history in its order, each table once.
bool list(const DataStore &store, QList<Entry> *entries, QString *error);
// The table in use: PPP with its source.
bool readInUse(const DataStore &store, StoredNormTable *table, QString *error);
bool readInUse(const QSqlDatabase &norms, StoredNormTable *table, QString *error);
// The number of the table in use; 0 when the history marks none.
bool numberInUse(const DataStore &store, int *number, QString *error);

// A new table in use (an import, a derivation): added to the history as the next number, and
// put in PPP, in one transaction. The table it replaces is recorded first if the history lacks it.
bool putInUse(const DataStore &store, const StoredNormTable &table, const QDateTime &made, int *number,
              QString *error);

// An earlier table of the history in use again, in one transaction.
enum class Use { Done, NoSuchTable, Failed };
Use use(const DataStore &store, int number, QString *error);

// Marks the table in use in the history when it does not show it: the latest table like it, or
// the table added as the next number. Writes nothing when the history is right.
bool reconcile(const DataStore &store, QString *error);

// On one connection that holds a history (a restored file, the shared database), in the
// caller's transaction:
// the table marked in use there (the highest number when none is); none when it holds no table;
bool entryInUse(const QSqlDatabase &db, std::optional<Entry> *entry, QString *error);
// table marked in use there, as reconcile() marks it (added as made at `made`, when known);
bool recordInUse(const QSqlDatabase &db, const StoredNormTable &table, const QString &made, QString *error);
// table number marked in use, and no other.
bool markInUse(const QSqlDatabase &db, int number, QString *error);
// PPP and its source replaced by table, on the norms file's own connection or the shared
// database, in the caller's transaction.
bool writeInUse(const QSqlDatabase &norms, const StoredNormTable &table, QString *error);

} // namespace NormHistory

} // namespace velmar
