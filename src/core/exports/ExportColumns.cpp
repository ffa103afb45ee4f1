#include "core/exports/ExportColumns.h"

#include "base/LetterFolding.h"
#include "core/capture/KeyingTables.h"
#include "core/scoring/Factors.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/RawScores.h"
#include "core/scoring/Validity.h"
#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/SqlDialect.h"
#include "core/store/SqliteStatement.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace velmar::ResultsExport {

namespace {

bool isAscii(QByteArrayView text)
{
    for (const char c : text)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// UTF-8 that every format takes: XML (the .xlsx) has no place for U+FFFE and U+FFFF either.
bool isWellFormedText(QByteArrayView text)
{
    if (isAscii(text))
        return true;
    if (!text.isValidUtf8())
        return false;
    for (qsizetype at = text.indexOf("\xEF\xBF"); at >= 0; at = text.indexOf("\xEF\xBF", at + 2))
        if (at + 2 < text.size() && uchar(text[at + 2]) >= 0xBE)
            return false;
    return true;
}

// Each sequence that is no UTF-8, and U+FFFE and U+FFFF, as U+FFFD.
QByteArray wellFormedText(QByteArrayView text)
{
    QString decoded = QString::fromUtf8(text);
    for (const char16_t noncharacter : {u'\uFFFE', u'\uFFFF'})
        decoded.replace(QChar(noncharacter), QChar::ReplacementCharacter);
    return decoded.toUtf8();
}

// What the computed cells of one row share: the norm table, and the answers' indicators,
// worked out once for the row's several validity columns.
class RowFacts
{
public:
    explicit RowFacts(const NormTable &norms)
        : norms(norms)
        , normSource(norms.source().note().toUtf8())
    {
    }

    const ValidityIndicators &validity(const QByteArrayView *answers)
    {
        if (!m_validity)
            m_validity = validityOf(answers);
        return *m_validity;
    }
    void nextRow() { m_validity.reset(); }

    const NormTable &norms;
    const QByteArray normSource;

private:
    std::optional<ValidityIndicators> m_validity;
};

// One column of the export: its header, what it holds (the data dictionary), and its cell in
// each row, made from SQL expressions over the subject's IDE row (i) and its first Answer
// row (a).
struct Column {
    QString header;
    QString description;
    QStringList inputs;
    // The cell from its inputs' stored texts; unset: the cell is its one input as stored.
    std::function<QByteArray(const QByteArrayView *inputs, RowFacts &row)> make;
    bool text = false; // a text column (not a number or a count)
};

QString subjectField(const QString &field)
{
    return QStringLiteral("i.") + quotedIdentifier(field);
}

QString answerField(int item)
{
    return QStringLiteral("a.") + quotedIdentifier(Fields::item(item));
}

Column stored(const QString &header, const QString &description, const QString &expression)
{
    return {header, description, {expression}, {}};
}

// A figure of the validity indicators, read from the 60 answers as stored.
Column validityColumn(const QString &header, const QString &description,
                      std::function<QByteArray(const ValidityIndicators &)> figure)
{
    QStringList answers;
    for (int item = 1; item <= kItemCount; ++item)
        answers << answerField(item);
    return {header, description, answers,
            [figure = std::move(figure)](const QByteArrayView *in, RowFacts &row) { return figure(row.validity(in)); }};
}

// The export's columns, in order. A new column is one more entry here.
// NOLINTNEXTLINE(readability-function-size): a table, one entry per column, not a sequence of steps
const QList<Column> &columns()
{
    static const QList<Column> list = [] {
        using namespace ValidityLimits;
        QList<Column> c;
        const QList<QPair<QString, QString>> details = {
            {Fields::Code, QStringLiteral("کد آزمودني")},
            {Fields::FName, QStringLiteral("نام")},
            {Fields::LName, QStringLiteral("نام خانوادگي")},
            {Fields::Sen, QStringLiteral("سن")},
            {Fields::Jens, QStringLiteral("جنس (مرد يا زن)؛ نمره هاي T از ستون هاي همان جنس")},
            {Fields::Taahol, QStringLiteral("وضعيت تاهل")},
            {Fields::Tahsil, QStringLiteral("تحصيلات")},
            {Fields::Group, QStringLiteral("گروه")},
            {Fields::Date, QStringLiteral("تاريخ ثبت، شمسي (سال/ماه/روز)")},
            {Fields::Time, QStringLiteral("ساعت ثبت")},
        };
        for (const auto &[field, description] : details) {
            c << stored(field, description, subjectField(field));
            c.last().text = field != Fields::Sen;
        }
        for (int item = 1; item <= kItemCount; ++item)
            c << stored(QString::number(item),
                        QStringLiteral("پاسخ سؤال %1 پس از کليدگذاري، 0 تا 4 (در سؤال هاي معکوس وارونه)؛ خالي: بي پاسخ")
                            .arg(item),
                        answerField(item));
        // A factor's scores are withheld (empty) when too many of its items are unanswered. A raw
        // score stored before unanswered items counted neutral is counted again by that rule, so
        // the export gives what the screens show.
        QStringList allAnswers;
        for (int item = 1; item <= kItemCount; ++item)
            allAnswers << answerField(item);
        const auto rawScore = [](Factor f, QByteArrayView stored, const QByteArrayView *answers, RowFacts &row) {
            const ValidityIndicators &v = row.validity(answers);
            if (v.withheld(f))
                return QByteArray();
            if (stored.isEmpty() || v.unansweredByFactor.at(int(f)) == 0)
                return stored.toByteArray();
            return rawScoreText(f, answers);
        };
        const QString withheldNote = QStringLiteral("؛ خالي وقتي بيش از %1 سؤال آن بي پاسخ است").arg(kUnansweredPerFactor);
        for (Factor f : kFactors)
            c << Column{factorLetter(f),
                        QStringLiteral("نمره خام %1 (%2)، جمع 12 سؤال، 0 تا 48؛ سؤال بي پاسخ %3 شمرده مي شود")
                                .arg(factorName(f), factorLetter(f))
                                .arg(kNeutralKeyed)
                            + withheldNote,
                        QStringList{subjectField(factorLetter(f))} + allAnswers,
                        [f, rawScore](const QByteArrayView *in, RowFacts &row) { return rawScore(f, in[0], in + 1, row); }};
        for (Factor f : kFactors)
            c << Column{u'T' + factorLetter(f),
                        QStringLiteral("نمره T %1 (%2) از جدول هنجار (ستون NormSource)").arg(factorName(f), factorLetter(f))
                            + withheldNote,
                        QStringList{subjectField(Fields::Jens), subjectField(factorLetter(f))} + allAnswers,
                        [f, rawScore](const QByteArrayView *in, RowFacts &row) {
                            const QByteArray raw = rawScore(f, in[1], in + 2, row);
                            const auto column = NormTable::columnFor(in[0]);
                            return raw.isEmpty() || !column ? QByteArray() : row.norms.tScore(*column, f, raw);
                        }};
        c << validityColumn(QStringLiteral("Unanswered"),
                            QStringLiteral("تعداد سؤال هاي بي پاسخ از 60؛ %1 يا بيشتر: هشدار").arg(kUnanswered),
                            [](const ValidityIndicators &v) { return QByteArray::number(v.unanswered); });
        for (Factor f : kFactors)
            c << validityColumn(QStringLiteral("Unanswered") + factorLetter(f),
                                QStringLiteral("سؤال هاي بي پاسخ %1 (%2) از 12؛ بيش از %3: هشدار")
                                    .arg(factorName(f), factorLetter(f))
                                    .arg(kUnansweredPerFactor),
                                [f](const ValidityIndicators &v) { return QByteArray::number(v.unansweredByFactor.at(int(f))); });
        c << validityColumn(QStringLiteral("Agree"),
                            QStringLiteral("تعداد پاسخ هاي موافق و کاملا موافق از 60؛ بيش از %1: هشدار").arg(kAgreeAbove),
                            [](const ValidityIndicators &v) { return QByteArray::number(v.agree); });
        c << validityColumn(QStringLiteral("Disagree"),
                            QStringLiteral("تعداد پاسخ هاي مخالف و کاملا مخالف از 60؛ بيش از %1: هشدار").arg(kDisagreeAbove),
                            [](const ValidityIndicators &v) { return QByteArray::number(v.disagree); });
        c << validityColumn(QStringLiteral("LongestRun"),
                            QStringLiteral("بلندترين رشته يک پاسخ پشت سر هم به ترتيب سؤال ها؛ %1 يا بيشتر: هشدار").arg(kLongRun),
                            [](const ValidityIndicators &v) { return QByteArray::number(v.longestRun); });
        c << validityColumn(QStringLiteral("Neutral"),
                            QStringLiteral("تعداد پاسخ هاي «نظري ندارم»؛ بيش از %1: هشدار").arg(kNeutral),
                            [](const ValidityIndicators &v) { return QByteArray::number(v.neutral); });
        c << validityColumn(QStringLiteral("ValidityFlags"),
                            QStringLiteral("هشدارهاي اعتبار، جدا با ;: unanswered، حرف عامل (بي پاسخ زياد در آن عامل)، "
                                           "acquiescence، naysaying، longString، neutral؛ خالي: بدون هشدار"),
                            [](const ValidityIndicators &v) { return v.flags.join(u';').toUtf8(); });
        c.last().text = true;
        c << Column{QStringLiteral("NormSource"), QStringLiteral("جدول هنجاري که نمره هاي T از آن آمده، در همه سطرها يکسان"),
                    {}, [](const QByteArrayView *, RowFacts &row) { return row.normSource; }, true};
        return c;
    }();
    return list;
}

QString whereClause(const QSqlDatabase &db, const Selection &selection)
{
    QStringList where;
    for (const Selection::Condition &condition : selection.conditions)
        where << (SqlDialect::isPostgres(db) && !condition.postgresSql.isEmpty() ? condition.postgresSql : condition.sql);
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

void bindValues(SqliteStatement &statement, const Selection &selection)
{
    for (qsizetype c = 0; c < selection.conditions.size(); ++c)
        statement.bind(int(c) + 1, selection.conditions.at(c).value);
}

} // namespace

// How many subjects the selection holds; nothing when it cannot be counted.
std::optional<qint64> countSelected(const DataStore &store, const Selection &selection)
{
    const QSqlDatabase db = store.connection(StoreFile::Subjects);
    SqliteStatement count(db, QStringLiteral("SELECT COUNT(*) FROM %1 i%2").arg(quotedIdentifier(Tables::IDE), whereClause(db, selection)));
    bindValues(count, selection);
    if (!count.next())
        return std::nullopt;
    return count.integer(0);
}

// The selected subjects, one row at a time, each cell a view of its UTF-8 text that stays
// valid until the next row and is followed by a NUL byte.
class RowReader
{
public:
    RowReader(const DataStore &store, const Selection &selection)
        : m_snapshot(store.connection(StoreFile::Subjects))
        , m_norms(NormTable::load(store))
        , m_facts(m_norms)
        , m_from(selection.from)
        , m_to(selection.to)
    {
        if (m_norms.readFailed()) {
            m_error = m_norms.error();
            return;
        }
        // Each expression is selected once, however many columns read it.
        QStringList selected;
        const auto selectedAt = [&selected](const QString &input) {
            qsizetype at = selected.indexOf(input);
            if (at < 0) {
                at = selected.size();
                selected << input;
            }
            return int(at);
        };
        for (const Column &column : columns()) {
            Cell cell{&column, {}};
            for (const QString &input : column.inputs)
                cell.inputs.push_back(selectedAt(input));
            m_gathered.resize(std::max(m_gathered.size(), cell.inputs.size()));
            m_plan.push_back(cell);
        }
        if (m_from || m_to)
            m_dateInput = selectedAt(subjectField(Fields::Date));
        // The first answers row with the subject's code, as every screen takes it.
        const QString code = quotedIdentifier(Fields::Code);
        const QSqlDatabase db = store.connection(StoreFile::Subjects);
        const QString sameCode = SqlDialect::isPostgres(db)
                                     ? QStringLiteral("velmar_nocase(b.%1) = velmar_nocase(i.%1)").arg(code)
                                     : QStringLiteral("b.%1 = i.%1 COLLATE NOCASE").arg(code);
        m_query.emplace(db, QStringLiteral("SELECT %1 FROM %2 i LEFT JOIN %3 a ON a.rowid = "
                                           "(SELECT MIN(b.rowid) FROM %3 b WHERE %4)%5 "
                                           "ORDER BY i.rowid")
                                .arg(selected.join(u','), quotedIdentifier(Tables::IDE), quotedIdentifier(Tables::Answer),
                                     sameCode, whereClause(db, selection)));
        bindValues(*m_query, selection);
        if (m_query->failed())
            m_error = m_query->error();
        m_cells.resize(m_plan.size());
        m_inputs.resize(selected.size());
        m_repairedInputs.resize(selected.size());
        m_made.resize(m_plan.size());
    }

    bool next()
    {
        if (!m_error.isEmpty())
            return false;
        do {
            if (!m_query->next()) {
                m_error = m_query->error(); // empty at the end of the rows
                return false;
            }
        } while (!inDateRange());
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            m_inputs[i] = m_query->text(int(i));
            // A text stored by an older program may hold bytes that are no UTF-8, which every
            // writer would carry on (malformed XML in an .xlsx): each such sequence becomes U+FFFD.
            if (!isWellFormedText(m_inputs[i])) {
                m_repairedInputs[i] = wellFormedText(m_inputs[i]);
                m_inputs[i] = QByteArrayView(m_repairedInputs[i].constData(), m_repairedInputs[i].size());
                ++m_repaired;
            }
        }
        m_facts.nextRow();
        for (std::size_t c = 0; c < m_plan.size(); ++c) {
            const Cell &cell = m_plan[c];
            if (!cell.column->make) {
                m_cells[c] = m_inputs[std::size_t(cell.inputs.front())];
                continue;
            }
            for (std::size_t i = 0; i < cell.inputs.size(); ++i)
                m_gathered[i] = m_inputs[std::size_t(cell.inputs[i])];
            m_made[c] = cell.column->make(m_gathered.data(), m_facts);
            m_cells[c] = QByteArrayView(m_made[c].constData(), m_made[c].size()); // never null: "" when empty
        }
        return true;
    }

    // The same rows again, from the first.
    void rewind()
    {
        if (failed())
            return;
        m_query->rewind();
        m_undated = 0;
        m_repaired = 0;
    }

    const std::vector<QByteArrayView> &cells() const { return m_cells; }
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    int undated() const { return m_undated; }
    int repaired() const { return m_repaired; }

private:
    // Every row without a date range; with one, rows whose date is read and in it. A date that
    // cannot be read is counted.
    bool inDateRange()
    {
        if (m_dateInput < 0)
            return true;
        const auto date = readPersianDate(QString::fromUtf8(m_query->text(m_dateInput)));
        if (!date) {
            ++m_undated;
            return false;
        }
        return (!m_from || *date >= *m_from) && (!m_to || *date <= *m_to);
    }

    struct Cell {
        const Column *column;
        std::vector<int> inputs; // into the selected expressions
    };

    ReadTransaction m_snapshot; // ends after the statement
    NormTable m_norms;
    RowFacts m_facts;
    std::optional<PersianYmd> m_from;
    std::optional<PersianYmd> m_to;
    int m_dateInput = -1;
    int m_undated = 0;
    int m_repaired = 0;
    std::optional<SqliteStatement> m_query;
    std::vector<Cell> m_plan;
    std::vector<QByteArrayView> m_inputs;     // the selected expressions of this row
    std::vector<QByteArray> m_repairedInputs; // those that were not well-formed, made so
    std::vector<QByteArrayView> m_gathered;   // one computed cell's inputs
    std::vector<QByteArrayView> m_cells;
    std::vector<QByteArray> m_made;
    QString m_error;
};

Rows::Rows(const DataStore &store, const Selection &selection)
    : m_reader(std::make_unique<RowReader>(store, selection))
{
}

Rows::~Rows() = default;

bool Rows::next()
{
    return m_reader->next();
}

const std::vector<QByteArrayView> &Rows::cells() const
{
    return m_reader->cells();
}

void Rows::rewind()
{
    m_reader->rewind();
}

bool Rows::failed() const
{
    return m_reader->failed();
}

const QString &Rows::error() const
{
    return m_reader->error();
}

int Rows::undated() const
{
    return m_reader->undated();
}

int Rows::repaired() const
{
    return m_reader->repaired();
}

QByteArrayView utf8Prefix(QByteArrayView text, qsizetype maxBytes, qsizetype maxChars)
{
    qsizetype end = 0;
    qsizetype chars = 0;
    while (end < text.size() && chars < maxChars) {
        qsizetype next = end + 1;
        while (next < text.size() && (uchar(text[next]) & 0xC0) == 0x80)
            ++next; // the character's continuation bytes
        if (next > maxBytes)
            break;
        end = next;
        ++chars;
    }
    return text.first(end);
}

QStringList header()
{
    QStringList titles;
    for (const Column &column : columns())
        titles << column.header;
    return titles;
}

bool forEachRow(const DataStore &store, const std::function<void(const QStringList &)> &row, QString *error,
                const Selection &selection, int *undated)
{
    RowReader rows(store, selection);
    QStringList values;
    while (rows.next()) {
        values.clear();
        for (const QByteArrayView cell : rows.cells())
            values << QString::fromUtf8(cell);
        row(values);
    }
    if (rows.failed()) {
        *error = rows.error();
        return false;
    }
    if (undated)
        *undated = rows.undated();
    return true;
}

QList<ColumnInfo> columnInfo()
{
    QList<ColumnInfo> info;
    for (const Column &column : columns())
        info << ColumnInfo{column.header, column.description, column.text};
    return info;
}

Selection::Condition Selection::inGroup(const QString &group)
{
    // As the lookup screen chooses a group.
    const QString column = subjectField(Fields::Group);
    return {foldedColumnSql(column) + QStringLiteral(" = ? COLLATE NOCASE"), foldLetters(group),
            QStringLiteral("velmar_nocase(%1) = velmar_nocase(?)").arg(foldedColumnSql(column, QStringLiteral("chr")))};
}

} // namespace velmar::ResultsExport
