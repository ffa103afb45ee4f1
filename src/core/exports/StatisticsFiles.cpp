#include "core/exports/StatisticsFiles.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "core/capture/KeyingTables.h"
#include "core/scoring/Factors.h"
#include "core/store/SafeFile.h"
#include "core/store/Schema.h"
#include "core/subjects/Registration.h"

#include <QFileInfo>
#include <QSet>

#include <readstat.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace velmar::StatisticsFiles {

namespace {

// Value labels: code i + 1 stands for texts[i].
struct LabelSet {
    QByteArray name;
    QStringList texts;
};

const LabelSet &sexLabels()
{
    static const LabelSet set{"Jens", Registration::sexTexts()};
    return set;
}

const LabelSet &maritalLabels()
{
    static const LabelSet set{"Taahol", Registration::maritalStatusTexts()};
    return set;
}

const LabelSet &answerLabels()
{
    static const LabelSet set{"Response", Messages::answerWords()};
    return set;
}

// How a variable's value is read from its column's text.
enum class Kind {
    Text,   // as it is
    Number, // a number and nothing else
    Coded,  // one of its label set's texts, as its code
    Answer, // a stored keyed answer, as the answer given 1..5
    Date,   // a Persian date, as its Gregorian day
};

struct Spec {
    Variable variable;
    Kind kind;
    const LabelSet *labels = nullptr;
    int item = 0; // Answer: the item, for its direction
    readstat_measure_t measure = READSTAT_MEASURE_SCALE;
};

// The variables in order. A new variable is one more entry here.
const std::vector<Spec> &specs()
{
    static const std::vector<Spec> list = [] {
        std::vector<Spec> v;
        const auto add = [&v](const QString &name, const QString &label, const QString &column, Kind kind,
                              readstat_measure_t measure, const LabelSet *labels = nullptr, int item = 0) {
            v.push_back({{name, label, column, kind == Kind::Text, kind != Kind::Date && kind != Kind::Answer}, kind,
                         labels, item, measure});
        };
        // The captions of the keying screen's subject panel.
        add(QStringLiteral("Code"), QStringLiteral("کدآزمودني"), Fields::Code, Kind::Text, READSTAT_MEASURE_NOMINAL);
        add(QStringLiteral("FName"), QStringLiteral("نام"), Fields::FName, Kind::Text, READSTAT_MEASURE_NOMINAL);
        add(QStringLiteral("LName"), QStringLiteral("نام خانوادگي"), Fields::LName, Kind::Text, READSTAT_MEASURE_NOMINAL);
        add(QStringLiteral("Sen"), QStringLiteral("سن"), Fields::Sen, Kind::Number, READSTAT_MEASURE_SCALE);
        add(QStringLiteral("Jens"), QStringLiteral("جنس"), Fields::Jens, Kind::Coded, READSTAT_MEASURE_NOMINAL,
            &sexLabels());
        add(QStringLiteral("Taahol"), QStringLiteral("وضعيت تاهل"), Fields::Taahol, Kind::Coded,
            READSTAT_MEASURE_NOMINAL, &maritalLabels());
        add(QStringLiteral("Tahsil"), QStringLiteral("ميزان تحصيلات"), Fields::Tahsil, Kind::Text,
            READSTAT_MEASURE_NOMINAL);
        add(QStringLiteral("Group"), QStringLiteral("گروه"), Fields::Group, Kind::Text, READSTAT_MEASURE_NOMINAL);
        add(QStringLiteral("Date"), QStringLiteral("تاريخ"), Fields::Date, Kind::Text, READSTAT_MEASURE_NOMINAL);
        add(QStringLiteral("Time"), QStringLiteral("ساعت"), Fields::Time, Kind::Text, READSTAT_MEASURE_NOMINAL);
        add(QStringLiteral("RegDate"), QStringLiteral("تاريخ ثبت، ميلادي"), Fields::Date, Kind::Date,
            READSTAT_MEASURE_SCALE);
        for (int item = 1; item <= kItemCount; ++item)
            add(u'Q' + QString::number(item), QStringLiteral("سؤال %1، پاسخ کليدگذاري شده (0 تا 4)").arg(item),
                QString::number(item), Kind::Number, READSTAT_MEASURE_ORDINAL);
        for (int item = 1; item <= kItemCount; ++item)
            add(u'R' + QString::number(item), QStringLiteral("سؤال %1، پاسخ داده شده (1 تا 5)").arg(item),
                QString::number(item), Kind::Answer, READSTAT_MEASURE_ORDINAL, &answerLabels(), item);
        const auto caption = [](Factor f) { return factorName(f) + QStringLiteral(" (") + factorLetter(f) + u')'; };
        for (Factor f : kFactors)
            add(factorLetter(f), caption(f), factorLetter(f), Kind::Number, READSTAT_MEASURE_SCALE);
        for (Factor f : kFactors)
            add(QStringLiteral("T_") + factorLetter(f), QStringLiteral("نمره T ") + caption(f), u'T' + factorLetter(f),
                Kind::Number, READSTAT_MEASURE_SCALE);
        add(QStringLiteral("Unanswered"), QStringLiteral("تعداد سؤال هاي بي پاسخ"), QStringLiteral("Unanswered"),
            Kind::Number, READSTAT_MEASURE_SCALE);
        for (Factor f : kFactors)
            add(QStringLiteral("Unanswered") + factorLetter(f), QStringLiteral("سؤال هاي بي پاسخ ") + caption(f),
                QStringLiteral("Unanswered") + factorLetter(f), Kind::Number, READSTAT_MEASURE_SCALE);
        add(QStringLiteral("Agree"), QStringLiteral("تعداد پاسخ هاي موافق و کاملاً موافق"), QStringLiteral("Agree"),
            Kind::Number, READSTAT_MEASURE_SCALE);
        add(QStringLiteral("Disagree"), QStringLiteral("تعداد پاسخ هاي مخالف و کاملاً مخالف"), QStringLiteral("Disagree"),
            Kind::Number, READSTAT_MEASURE_SCALE);
        add(QStringLiteral("LongestRun"), QStringLiteral("بلندترين رشته يک پاسخ پشت سر هم"),
            QStringLiteral("LongestRun"), Kind::Number, READSTAT_MEASURE_SCALE);
        add(QStringLiteral("Neutral"), QStringLiteral("تعداد پاسخ هاي «نظري ندارم»"), QStringLiteral("Neutral"),
            Kind::Number, READSTAT_MEASURE_SCALE);
        add(QStringLiteral("ValidityFlags"), QStringLiteral("هشدارهاي اعتبار پاسخ ها"), QStringLiteral("ValidityFlags"),
            Kind::Text, READSTAT_MEASURE_NOMINAL);
        add(QStringLiteral("NormSource"), QStringLiteral("جدول هنجار نمره هاي T"), QStringLiteral("NormSource"),
            Kind::Text, READSTAT_MEASURE_NOMINAL);
        return v;
    }();
    return list;
}

// One numeric cell: a value, empty in the export (missing, as there), or a text that could not
// be read (missing, and counted).
struct Number {
    enum class State { Value, Empty, Unreadable } state;
    double value = 0;
};

// Every variable's conversion, with the export's column it reads, prepared once per file.
class Converter
{
public:
    Converter()
    {
        const QStringList header = ResultsExport::header();
        for (const Spec &spec : specs()) {
            const qsizetype column = header.indexOf(spec.variable.column);
            Q_ASSERT(column >= 0);
            m_columns.push_back(int(column));
            QList<QByteArray> codes;
            if (spec.kind == Kind::Coded)
                for (const QString &text : spec.labels->texts)
                    codes << text.toUtf8();
            m_codes.push_back(codes);
        }
        // Each item's answer given for each keyed answer, looked up once.
        m_choices.resize(kItemCount + 1);
        for (int item = 1; item <= kItemCount; ++item)
            for (int keyed = 0; keyed <= 4; ++keyed)
                m_choices[std::size_t(item)][std::size_t(keyed)] = *Keying::choiceFor(item, keyed);
    }

    QByteArrayView text(const std::vector<QByteArrayView> &cells, std::size_t v) const
    {
        return cells[std::size_t(m_columns[v])];
    }

    Number number(const std::vector<QByteArrayView> &cells, std::size_t v) const
    {
        const QByteArrayView text = this->text(cells, v);
        if (text.isEmpty())
            return {Number::State::Empty};
        const Spec &spec = specs()[v];
        std::optional<double> value;
        switch (spec.kind) {
        case Kind::Text:
            break;
        case Kind::Number:
            value = wholeNumber(text);
            break;
        case Kind::Coded:
            if (const qsizetype at = m_codes[v].indexOf(text); at >= 0)
                value = double(at + 1);
            break;
        case Kind::Answer:
            if (const auto keyed = Keying::storedKeyedAnswer(text))
                value = m_choices[std::size_t(spec.item)][std::size_t(*keyed)];
            break;
        case Kind::Date:
            if (const auto persian = readPersianDate(QString::fromUtf8(text)))
                if (const QDate day = gregorianDate(*persian); day.isValid())
                    value = double(day.toJulianDay());
            break;
        }
        return value ? Number{Number::State::Value, *value} : Number{Number::State::Unreadable};
    }

private:
    std::vector<int> m_columns;
    std::vector<QList<QByteArray>> m_codes;
    std::vector<std::array<double, 5>> m_choices; // by item, then keyed answer
};

// What the first reading finds out about a variable, to declare it.
struct Extent {
    qsizetype width = 0; // bytes of the longest text
    bool integral = true;
    double least = std::numeric_limits<double>::infinity();
    double most = -std::numeric_limits<double>::infinity();

    void add(double value)
    {
        integral = integral && std::floor(value) == value;
        least = std::min(least, value);
        most = std::max(most, value);
    }
    bool within(double low, double high) const { return least >= low && most <= high; }
};

// Stata's widest fixed-width string (longer ones would need strL, which cannot be streamed) and
// SPSS's widest string, in bytes: a longer text is cut there.
constexpr qsizetype kDtaMaxString = 2045;
constexpr qsizetype kSavMaxString = 32767;

// The widest .sav string of each text variable whose parts all have names of their own (0 for
// the numbers). A string wider than 255 bytes is stored as segments of 252; ReadStat names the
// first after the variable's short name (its first eight letters in capitals, "V<n>_A" for one
// taken already) and each further segment k after the first five of those and one character,
// k counted round 0-9A-Z. Past 37 segments, or where such a name is another variable's short
// name (TAHSI + L = TAHSIL), two variables of the file share a name.
std::vector<qsizetype> savStringWidths(const std::vector<Spec> &all)
{
    QSet<QByteArray> taken;
    std::vector<QByteArray> shortNames;
    for (std::size_t v = 0; v < all.size(); ++v) {
        QByteArray name = all[v].variable.name.toUtf8().left(8).toUpper();
        if (taken.contains(name))
            name = 'V' + QByteArray::number(qulonglong(v + 1) % 100000) + "_A";
        taken.insert(name);
        shortNames.push_back(name);
    }
    constexpr qsizetype kShortString = 255;
    constexpr qsizetype kSegment = 252;
    std::vector<qsizetype> widths(all.size(), 0);
    for (std::size_t v = 0; v < all.size(); ++v) {
        if (!all[v].variable.text)
            continue;
        const QByteArray stem = shortNames[v].left(5);
        qsizetype segments = 1;
        for (; segments <= 36; ++segments) {
            const QByteArray name = stem + "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[segments % 36];
            if (taken.contains(name))
                break;
            taken.insert(name);
        }
        widths[v] = std::min(kSavMaxString, segments == 1 ? kShortString : segments * kSegment);
    }
    return widths;
}
// SPSS counts dates in seconds from the start of the Gregorian calendar, Stata in days from 1960.
const qint64 kSpssEpoch = QDate(1582, 10, 14).toJulianDay();
const qint64 kStataEpoch = QDate(1960, 1, 1).toJulianDay();

readstat_type_t numericType(Format format, const Spec &spec, const Extent &extent)
{
    if (format == Format::Sav)
        return READSTAT_TYPE_DOUBLE; // SPSS holds every number as a double
    if (spec.kind == Kind::Date)
        return READSTAT_TYPE_INT32;
    if (!extent.integral)
        return READSTAT_TYPE_DOUBLE;
    // Stata keeps the values above each range's top for its missing values.
    if (extent.within(-127, 100) || extent.least > extent.most)
        return READSTAT_TYPE_INT8;
    if (extent.within(-32767, 32740))
        return READSTAT_TYPE_INT16;
    if (extent.within(-2147483647.0, 2147483620.0))
        return READSTAT_TYPE_INT32;
    return READSTAT_TYPE_DOUBLE;
}

// The destination file, which readstat writes through; a failed write sticks in it. readstat
// takes fewer bytes than asked as the failure (its count is unsigned: never -1).
ssize_t writeToFile(const void *data, size_t length, void *file)
{
    const qint64 written = static_cast<SafeFile *>(file)->write(static_cast<const char *>(data), qint64(length));
    return written < 0 ? 0 : ssize_t(written);
}

class Writer
{
public:
    Writer()
        : m_writer(readstat_writer_init())
    {
    }
    ~Writer() { readstat_writer_free(m_writer); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    readstat_writer_t *get() const { return m_writer; }

private:
    readstat_writer_t *m_writer;
};

QString readstatError(readstat_error_t code)
{
    return QString::fromUtf8(readstat_error_message(code));
}

} // namespace

std::optional<Format> formatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"sav")
        return Format::Sav;
    if (suffix == u"dta")
        return Format::Dta;
    return std::nullopt;
}

const QList<Variable> &variables()
{
    static const QList<Variable> list = [] {
        QList<Variable> l;
        for (const Spec &spec : specs())
            l << spec.variable;
        return l;
    }();
    return list;
}

namespace {

// One export to one file: the rows read twice (first measured, then written) through one
// dictionary of declared variables.
class Export
{
public:
    Export(const DataStore &store, Format format, const ResultsExport::Selection &selection)
        : m_all(specs())
        , m_format(format)
        , m_rows(store, selection)
        , m_savWidths(savStringWidths(m_all))
    {
    }

    bool write(const QString &path, QString *error, ResultsExport::Outcome *outcome);

private:
    QByteArrayView fitted(QByteArrayView text, std::size_t v) const
    {
        const qsizetype widest = m_format == Format::Dta ? kDtaMaxString : m_savWidths[v];
        return ResultsExport::utf8Prefix(text, widest, widest);
    }
    bool measure(QString *error);
    readstat_label_set_t *labelSetFor(readstat_writer_t *w, const LabelSet *labels);
    void declare(readstat_writer_t *w);
    readstat_error_t writeRows(readstat_writer_t *w);
    readstat_error_t writeNumber(readstat_writer_t *w, std::size_t v, const std::vector<QByteArrayView> &cells);

    const std::vector<Spec> &m_all;
    const Format m_format;
    const Converter m_convert;
    ResultsExport::Rows m_rows;
    const std::vector<qsizetype> m_savWidths;
    std::vector<Extent> m_extents;
    long m_rowCount = 0;
    std::vector<std::pair<const LabelSet *, readstat_label_set_t *>> m_labelSets;
    std::vector<readstat_variable_t *> m_declared;
    std::vector<readstat_type_t> m_types;
    QList<int> m_unreadable;
    int m_cut = 0;
    QByteArray m_shortened;
};

// First reading: how many rows, how long each text, what range each number spans. Codes,
// answers given and days are whole numbers in a known range: no need to read them now.
bool Export::measure(QString *error)
{
    const std::size_t count = m_all.size();
    m_extents.assign(count, {});
    std::vector<std::size_t> measured;
    for (std::size_t v = 0; v < count; ++v) {
        if (m_all[v].kind == Kind::Text || m_all[v].kind == Kind::Number)
            measured.push_back(v);
        else if (m_all[v].labels)
            m_extents[v] = {0, true, 1, double(m_all[v].labels->texts.size())};
    }
    while (m_rows.next()) {
        ++m_rowCount;
        const std::vector<QByteArrayView> &cells = m_rows.cells();
        for (const std::size_t v : measured) {
            if (m_all[v].variable.text) {
                m_extents[v].width = std::max(m_extents[v].width, fitted(m_convert.text(cells, v), v).size());
            } else if (const Number n = m_convert.number(cells, v); n.state == Number::State::Value) {
                m_extents[v].add(n.value);
            }
        }
    }
    if (m_rows.failed()) {
        *error = m_rows.error();
        return false;
    }
    return true;
}

readstat_label_set_t *Export::labelSetFor(readstat_writer_t *w, const LabelSet *labels)
{
    for (const auto &[set, made] : m_labelSets)
        if (set == labels)
            return made;
    readstat_label_set_t *made = readstat_add_label_set(w, READSTAT_TYPE_INT32, labels->name.constData());
    for (qsizetype i = 0; i < labels->texts.size(); ++i)
        readstat_label_int32_value(made, int32_t(i + 1), labels->texts.at(i).toUtf8().constData());
    m_labelSets.emplace_back(labels, made);
    return made;
}

// The dictionary.
void Export::declare(readstat_writer_t *w)
{
    const std::size_t count = m_all.size();
    m_declared.assign(count, nullptr);
    m_types.assign(count, READSTAT_TYPE_STRING);
    for (std::size_t v = 0; v < count; ++v) {
        const Spec &spec = m_all[v];
        const Extent &extent = m_extents[v];
        m_types[v] = spec.variable.text ? READSTAT_TYPE_STRING : numericType(m_format, spec, extent);
        // A string is at least one byte wide, as both packages require.
        const size_t width = spec.variable.text ? size_t(std::max<qsizetype>(extent.width, 1)) : 0;
        readstat_variable_t *variable = readstat_add_variable(w, spec.variable.name.toUtf8().constData(), m_types[v], width);
        readstat_variable_set_label(variable, spec.variable.label.toUtf8().constData());
        readstat_variable_set_measure(variable, spec.measure);
        if (spec.labels)
            readstat_variable_set_label_set(variable, labelSetFor(w, spec.labels));
        if (spec.kind == Kind::Date) {
            readstat_variable_set_format(variable, m_format == Format::Sav ? "SDATE10" : "%td");
        } else if (!spec.variable.text && m_format == Format::Sav) {
            readstat_variable_set_format(variable, extent.integral ? "F8.0" : "F8.2");
        }
        // A string with nothing in it is missing, as a number with nothing is.
        if (spec.variable.text && m_format == Format::Sav)
            readstat_variable_add_missing_string_value(variable, "");
        m_declared[v] = variable;
    }
}

readstat_error_t Export::writeNumber(readstat_writer_t *w, std::size_t v, const std::vector<QByteArrayView> &cells)
{
    readstat_variable_t *variable = m_declared[v];
    const Number n = m_convert.number(cells, v);
    if (n.state != Number::State::Value) {
        if (n.state == Number::State::Unreadable)
            ++m_unreadable[qsizetype(v)];
        return readstat_insert_missing_value(w, variable);
    }
    double value = n.value;
    if (m_all[v].kind == Kind::Date)
        value = m_format == Format::Sav ? (value - double(kSpssEpoch)) * 86400.0 : value - double(kStataEpoch);
    switch (m_types[v]) {
    case READSTAT_TYPE_INT8: return readstat_insert_int8_value(w, variable, int8_t(value));
    case READSTAT_TYPE_INT16: return readstat_insert_int16_value(w, variable, int16_t(value));
    case READSTAT_TYPE_INT32: return readstat_insert_int32_value(w, variable, int32_t(value));
    default: return readstat_insert_double_value(w, variable, value);
    }
}

// Second reading: the same rows, written.
readstat_error_t Export::writeRows(readstat_writer_t *w)
{
    const std::size_t count = m_all.size();
    m_unreadable = QList<int>(qsizetype(count), 0);
    readstat_error_t failed = READSTAT_OK;
    m_rows.rewind();
    while (failed == READSTAT_OK && m_rows.next()) {
        const std::vector<QByteArrayView> &cells = m_rows.cells();
        failed = readstat_begin_row(w);
        for (std::size_t v = 0; failed == READSTAT_OK && v < count; ++v) {
            if (!m_all[v].variable.text) {
                failed = writeNumber(w, v, cells);
                continue;
            }
            // The cell is followed by a NUL byte; a cut one is copied to have one.
            const QByteArrayView text = m_convert.text(cells, v);
            const QByteArrayView kept = fitted(text, v);
            if (kept.size() < text.size()) {
                m_shortened = kept.toByteArray();
                ++m_cut;
            }
            failed = readstat_insert_string_value(w, m_declared[v], kept.size() < text.size() ? m_shortened.constData() : text.data());
        }
        if (failed == READSTAT_OK)
            failed = readstat_end_row(w);
    }
    return failed;
}

bool Export::write(const QString &path, QString *error, ResultsExport::Outcome *outcome)
{
    if (!measure(error))
        return false;
    Writer writer;
    readstat_writer_t *w = writer.get();
    declare(w);
    SafeFile file(path);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    readstat_set_data_writer(w, &writeToFile);
    readstat_error_t failed = READSTAT_OK;
    if (m_format == Format::Sav) {
        // Compressed as every SPSS since version 1 reads it; UTF-8 throughout.
        readstat_writer_set_compression(w, READSTAT_COMPRESS_ROWS);
        failed = readstat_begin_writing_sav(w, &file, m_rowCount);
    } else {
        failed = readstat_begin_writing_dta(w, &file, m_rowCount);
    }
    // Checked here so that no row is begun on a dictionary the format refuses.
    for (std::size_t v = 0; failed == READSTAT_OK && v < m_declared.size(); ++v)
        failed = readstat_validate_variable(w, m_declared[v]);
    if (failed == READSTAT_OK)
        failed = writeRows(w);
    if (m_rows.failed()) {
        *error = m_rows.error();
        return false; // the temporary file is removed
    }
    if (failed == READSTAT_OK)
        failed = readstat_end_writing(w);
    if (failed != READSTAT_OK) {
        // A write the disk refused says more than readstat's "write error".
        *error = file.errorNumber() != 0 ? file.errorString() : readstatError(failed);
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    if (outcome) {
        outcome->undated = m_rows.undated();
        outcome->repaired = m_rows.repaired();
        outcome->cut = m_cut;
        outcome->unreadable.clear();
        for (std::size_t v = 0; v < m_all.size(); ++v)
            if (m_unreadable.value(qsizetype(v)) > 0)
                outcome->unreadable.append({m_all[v].variable.name, m_unreadable[qsizetype(v)]});
    }
    return true;
}

} // namespace

bool write(const DataStore &store, const QString &path, Format format, const ResultsExport::Selection &selection,
           QString *error, ResultsExport::Outcome *outcome)
{
    return Export(store, format, selection).write(path, error, outcome);
}

} // namespace velmar::StatisticsFiles
