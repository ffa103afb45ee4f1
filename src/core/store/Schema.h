#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmar {

// The four database files of the program folder.
enum class StoreFile { Subjects, Settings, Norms, Scratch };

inline constexpr StoreFile kAllStoreFiles[] = {StoreFile::Subjects, StoreFile::Settings,
                                               StoreFile::Norms, StoreFile::Scratch};

struct TableSchema {
    QString name;
    QStringList columns;
    QStringList indexed; // columns that selections use
    // A table of this program that files written before it lack: never required of a file, and
    // made when such a file is opened.
    bool addedLater = false;
    QHash<QString, int> index = {}; // each column's place, by its name as stored
};

// Table and field names exactly as the stored files have them: the program names them only
// through these.
namespace Tables {
inline const QString IDE = QStringLiteral("IDE");         // subjects
inline const QString Answer = QStringLiteral("Answer");   // keyed answers, one row per subject
inline const QString QU = QStringLiteral("QU");           // item texts
inline const QString Theme = QStringLiteral("Theme");     // the clinic's settings row
inline const QString PPP = QStringLiteral("PPP");         // norm table
inline const QString Otherr = QStringLiteral("Otherr");   // saved interpretations
inline const QString Answer1 = QStringLiteral("Answer1"); // scratch row
// Beside PPP: the source of the clinic's own norms. Made by the first norms import; files that
// never had one hold the shipped, provisional norms.
inline const QString NormSource = QStringLiteral("NormSource");
// In the subjects file, so that a backup carries them: every norm table the clinic has used, each
// a set of rows (one per raw score) under its number, and the norm table each saved
// interpretation was written under.
inline const QString NormHistory = QStringLiteral("NormHistory");
inline const QString InterpretationNorms = QStringLiteral("InterpretationNorms");
} // namespace Tables

namespace Fields {
inline const QString Code = QStringLiteral("Code");
inline const QString FName = QStringLiteral("FName");
inline const QString LName = QStringLiteral("LName");
inline const QString Sen = QStringLiteral("Sen");
inline const QString Jens = QStringLiteral("Jens");
inline const QString Taahol = QStringLiteral("Taahol");
inline const QString Tahsil = QStringLiteral("Tahsil");
inline const QString Date = QStringLiteral("Date");
inline const QString Time = QStringLiteral("Time");
inline const QString Group = QStringLiteral("Group");
inline const QString N = QStringLiteral("N"); // raw scores: N, E, O, A, C
inline const QString E = QStringLiteral("E");
inline const QString O = QStringLiteral("O");
inline const QString A = QStringLiteral("A");
inline const QString C = QStringLiteral("C");
inline const QString Tafsirr = QStringLiteral("Tafsirr");
inline const QString ID = QStringLiteral("ID");
inline const QString QUS = QStringLiteral("QUS");
inline const QString Name = QStringLiteral("Name");
inline const QString Adress = QStringLiteral("Adress");
inline const QString T1 = QStringLiteral("T1"); // contact lines T1 … T6
inline const QString T2 = QStringLiteral("T2");
inline const QString T3 = QStringLiteral("T3");
inline const QString T4 = QStringLiteral("T4");
inline const QString T5 = QStringLiteral("T5");
inline const QString T6 = QStringLiteral("T6");
inline const QString Check1 = QStringLiteral("Check1");
// NormHistory and InterpretationNorms; Source also names NormSource's one field.
inline const QString Number = QStringLiteral("Number");
inline const QString Source = QStringLiteral("Source");
inline const QString Made = QStringLiteral("Made");
inline const QString Provisional = QStringLiteral("Provisional");
inline const QString InUse = QStringLiteral("InUse");
// The answer of item 1 … 60 in Answer and Answer1.
inline QString item(int number) { return QString::number(number); }
} // namespace Fields

// Tables, fields and file names; every field is TEXT.
namespace Schema {
QString fileName(StoreFile file);
QList<TableSchema> tables(StoreFile file);
// The table of that name; an unknown name is a fault of the program and ends it, in every build.
const TableSchema &table(const QString &name);
StoreFile fileOf(const QString &table);

// The 60 item fields of Answer and Answer1: "1" … "60".
QStringList itemColumns();
inline constexpr int kItemCount = 60;
} // namespace Schema

} // namespace velmar
