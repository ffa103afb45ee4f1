/*
 * Holds the table layout of the four database files in one static list and answers lookups on it.
 * Lookups cover each StoreFile's file name, the tables a file holds, and a table's schema by name.
 * The list does not record which file a table lives in. fileOf decides that from the name, and
 * tables() filters the list through fileOf.
 */
#include "Schema.h"

namespace velmar::Schema {

QString fileName(StoreFile file)
{
    switch (file) {
    case StoreFile::Subjects: return QStringLiteral("DBTARVO.mdb");
    case StoreFile::Settings: return QStringLiteral("Theme.skn");
    case StoreFile::Norms: return QStringLiteral("ThemeB.skn");
    case StoreFile::Scratch: return QStringLiteral("Logo.skn");
    }
    // Reached only with a value outside the enumeration, since every listed StoreFile returns
    // above.
    Q_UNREACHABLE();
}

QStringList itemColumns()
{
    QStringList columns;
    // The field names are the numbers themselves. With kItemCount at 60 they run "1", "2" … "60",
    // which is why SQL must quote them.
    for (int i = 1; i <= kItemCount; ++i)
        columns << QString::number(i);
    return columns;
}

static const QList<TableSchema> &allTables()
{
    // Built once, on the first call, and kept for the rest of the program, so pointers from
    // table() stay valid. Each entry gives the table name, its columns, then the columns to index.
    static const QList<TableSchema> tables = {
        {QStringLiteral("IDE"),
         {QStringLiteral("Code"), QStringLiteral("FName"), QStringLiteral("LName"),
          QStringLiteral("Sen"), QStringLiteral("Jens"), QStringLiteral("Taahol"),
          QStringLiteral("Tahsil"), QStringLiteral("Date"), QStringLiteral("Time"),
          QStringLiteral("Group"), QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("O"),
          QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("Tafsirr")},
         {QStringLiteral("Code"), QStringLiteral("Group"), QStringLiteral("FName"),
          QStringLiteral("LName")}},
        {QStringLiteral("Answer"), QStringList{QStringLiteral("Code")} + itemColumns(),
         {QStringLiteral("Code")}},
        {QStringLiteral("QU"), {QStringLiteral("ID"), QStringLiteral("QUS")}, {QStringLiteral("ID")}},
        {QStringLiteral("Theme"),
         {QStringLiteral("Name"), QStringLiteral("Adress"), QStringLiteral("T1"),
          QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T4"), QStringLiteral("T5"),
          QStringLiteral("T6"), QStringLiteral("Check1"), QStringLiteral("ID")},
         {QStringLiteral("ID")}},
        {QStringLiteral("PPP"),
         {QStringLiteral("Code"), QStringLiteral("NM"), QStringLiteral("EM"), QStringLiteral("OM"),
          QStringLiteral("AM"), QStringLiteral("CM"), QStringLiteral("NF"), QStringLiteral("EF"),
          QStringLiteral("OF"), QStringLiteral("AF"), QStringLiteral("CF")},
         {QStringLiteral("Code")}},
        {QStringLiteral("Otherr"), {QStringLiteral("Code"), QStringLiteral("Tafsirr")},
         {QStringLiteral("Code")}},
        {QStringLiteral("Answer1"), itemColumns(), {}},
    };
    return tables;
}

StoreFile fileOf(const QString &table)
{
    // Upper-casing makes the match case-insensitive, so "answer" and "ANSWER" both map to
    // Subjects. Any other name, Answer1 and unknown tables included, falls through to Scratch.
    const QString t = table.toUpper();
    if (t == u"IDE" || t == u"ANSWER" || t == u"QU")
        return StoreFile::Subjects;
    if (t == u"THEME")
        return StoreFile::Settings;
    if (t == u"PPP" || t == u"OTHERR")
        return StoreFile::Norms;
    return StoreFile::Scratch;
}

QList<TableSchema> tables(StoreFile file)
{
    QList<TableSchema> result;
    // The static list's order is kept: Subjects yields IDE, Answer and QU, in that order.
    for (const TableSchema &t : allTables())
        if (fileOf(t.name) == file)
            result << t;
    return result;
}

const TableSchema *table(const QString &name)
{
    // Returns the first case-insensitive match, as a pointer into the static list.
    for (const TableSchema &t : allTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace velmar::Schema
