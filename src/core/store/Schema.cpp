/*
 * Maps the four store files to their stored names and describes every table the program knows: its
 * columns, the columns its selections use, and whether older files may lack it. The table list is
 * built once, with each column's position filled in. tables() then filters it by file through
 * fileOf, which picks a table's file by its name, case ignored, and sends any name it does not
 * know to the scratch file. table() finds one schema by name and ends the program on an unknown
 * one.
 */
#include "core/store/Schema.h"

#include "base/ItemCount.h"

namespace velmar::Schema {

// Each name is exactly as it is stored in the program folder; Q_UNREACHABLE covers a value outside
// the four enumerators.
QString fileName(StoreFile file)
{
    switch (file) {
    case StoreFile::Subjects: return QStringLiteral("DBTARVO.mdb");
    case StoreFile::Settings: return QStringLiteral("Theme.skn");
    case StoreFile::Norms: return QStringLiteral("ThemeB.skn");
    case StoreFile::Scratch: return QStringLiteral("Logo.skn");
    }
    Q_UNREACHABLE();
}

QStringList itemColumns()
{
    QStringList columns;
    // Builds "1" through "60" in order, so an item's column in Answer1 is its number and in Answer
    // its number shifted by the leading Code.
    for (int i = 1; i <= kItemCount; ++i)
        columns << Fields::item(i);
    return columns;
}

// Takes the list by value and returns it, so the static initializer can pass a literal list
// straight through. Each column's hash entry is its position, e.g. Answer gives Code→0, "1"→1 …
// "60"→60.
static QList<TableSchema> indexed(QList<TableSchema> tables)
{
    for (TableSchema &t : tables)
        for (qsizetype i = 0; i < t.columns.size(); ++i)
            t.index.insert(t.columns.at(i), int(i));
    return tables;
}

// PPP's fields: the raw score, then the men's and the women's T scores of N, E, O, A, C.
static QStringList normFields()
{
    // Code at 0, the men's N…C at 1…5 and the women's at 6…10; NormHistory puts five fields before
    // these, so its Code sits at 5.
    return {Fields::Code,          QStringLiteral("NM"), QStringLiteral("EM"), QStringLiteral("OM"),
            QStringLiteral("AM"), QStringLiteral("CM"), QStringLiteral("NF"), QStringLiteral("EF"),
            QStringLiteral("OF"), QStringLiteral("AF"), QStringLiteral("CF")};
}

static const QList<TableSchema> &allTables()
{
    // Fields are given in declaration order: name, columns, indexed columns, addedLater. This list
    // order is also the order tables() returns and in which tables are created and copied.
    static const QList<TableSchema> tables = indexed({
        {Tables::IDE,
         {Fields::Code, Fields::FName, Fields::LName,
          Fields::Sen, Fields::Jens, Fields::Taahol,
          Fields::Tahsil, Fields::Date, Fields::Time,
          Fields::Group, Fields::N, Fields::E, Fields::O,
          Fields::A, Fields::C, Fields::Tafsirr},
         {Fields::Code, Fields::Group, Fields::FName,
          Fields::LName}},
        {Tables::Answer, QStringList{Fields::Code} + itemColumns(),
         {Fields::Code}},
        {Tables::QU, {Fields::ID, Fields::QUS}, {Fields::ID}},
        {Tables::Theme,
         {Fields::Name, Fields::Adress, Fields::T1,
          Fields::T2, Fields::T3, Fields::T4, Fields::T5,
          Fields::T6, Fields::Check1, Fields::ID},
         {Fields::ID}},
        {Tables::NormHistory,
         QStringList{Fields::Number, Fields::Source, Fields::Provisional, Fields::Made, Fields::InUse} + normFields(),
         {},
         true},
        {Tables::InterpretationNorms, {Fields::Code, Fields::Number}, {Fields::Code}, true},
        {Tables::PPP, normFields(), {Fields::Code}},
        {Tables::Otherr, {Fields::Code, Fields::Tafsirr},
         {Fields::Code}},
        {Tables::Answer1, itemColumns(), {}},
    });
    return tables;
}

StoreFile fileOf(const QString &table)
{
    const auto is = [&table](const QString &name) { return table.compare(name, Qt::CaseInsensitive) == 0; };
    if (is(Tables::IDE) || is(Tables::Answer) || is(Tables::QU) || is(Tables::NormHistory)
        || is(Tables::InterpretationNorms))
        return StoreFile::Subjects;
    if (is(Tables::Theme))
        return StoreFile::Settings;
    if (is(Tables::PPP) || is(Tables::Otherr))
        return StoreFile::Norms;
    // Answer1 and every unknown name land here.
    return StoreFile::Scratch;
}

QList<TableSchema> tables(StoreFile file)
{
    QList<TableSchema> result;
    for (const TableSchema &t : allTables())
        if (fileOf(t.name) == file)
            result << t;
    return result;
}

const TableSchema &table(const QString &name)
{
    for (const TableSchema &t : allTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    // Linear, case-insensitive scan; the returned reference points into the static list and stays
    // valid for the program's life.
    qFatal("no table %s", qPrintable(name));
}

} // namespace velmar::Schema
