/*
 * Builds a subject's interpretation text and keeps it in the database. The stock paragraphs are
 * read once from a resource and picked by T score; `build` joins each factor's heading and
 * paragraph, or its withheld line, after an optional caveat. `ensureSubjectRow` and
 * `deletedElsewhere` look for the subject's IDE row. `SavedInterpretation` must be bound with
 * `BindSavedInterpretation` before `text` or `save` give anything. Saving writes the text together
 * with the number of the norm table in use, and `madeUnderOtherNorms` compares that number with
 * the table in use now.
 */
#include "core/reports/Interpretation.h"

#include "base/ItemCount.h"
#include "base/LeadingNumber.h"
#include "core/scoring/SubjectScoring.h"
#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/NormHistory.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"

#include <QFile>

namespace velmar {

namespace Interpretation {

namespace {

// N1 … C3: for each factor the high, average and low paragraph, read once from the program's
// resources ("N1<tab>text" lines, in this order).
const QStringList &paragraphs()
{
    // The lambda runs only on the first call, since a function-local static is initialised once.
    // Any fault in the resource ends the program through qFatal, so later calls never see a
    // partial list.
    static const QStringList texts = [] {
        const QString resource = QStringLiteral(":/reports/interpretation.tsv");
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("missing resource %s", qPrintable(resource));
        QStringList read;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            // An extra paragraph is caught before its key is checked, so a file with more than 3 ×
            // kFactorCount entries is fatal even when its keys are right.
            if (read.size() == 3LL * kFactorCount)
                qFatal("%s holds more than %d paragraphs", qPrintable(resource), 3 * kFactorCount);
            const qsizetype tab = line.indexOf('\t');
            // The expected key follows from how many paragraphs are already read. For example,
            // with 4 read, the line must be the second factor in kFactors (4 / 3 = 1) with number
            // 4 % 3 + 1 = 2.
            const Factor factor = kFactors[std::size_t(read.size() / 3)];
            const QByteArray key = factorLetter(factor).toLatin1() + QByteArray::number(read.size() % 3 + 1);
            // The `tab < 0` test comes first so that `first(tab)` is never called with a negative
            // length; a misordered file is fatal.
            if (tab < 0 || line.first(tab) != key)
                qFatal("%s: %s expected", qPrintable(resource), key.constData());
            read << QString::fromUtf8(line.sliced(tab + 1));
        }
        if (read.size() != 3LL * kFactorCount)
            qFatal("%s holds %d paragraphs", qPrintable(resource), int(read.size()));
        return read;
    }();
    return texts;
}

QString heading(Factor factor)
{
    switch (factor) {
    case Factor::N: return QStringLiteral("از لحاظ عصبيت: ");
    case Factor::E: return QStringLiteral("از لحاظ برونگرايي: ");
    case Factor::O: return QStringLiteral("از لحاظ باز بودن به تجربه: ");
    case Factor::A: return QStringLiteral("از لحاظ موافق بودن: ");
    case Factor::C: return QStringLiteral("از لحاظ با وجدان بودن: ");
    }
    return {};
}

} // namespace

QString paragraph(Factor factor, Level level)
{
    // Level starts at 1, hence the − 1. For example, factor 2 at Level::Low (3) gives 2 * 3 + 2 =
    // 8, the third paragraph of that factor.
    return paragraphs().at(int(factor) * 3 + int(level) - 1);
}

Level levelFor(const QString &tScore)
{
    const double t = leadingNumber(tScore);
    // Both bounds are inclusive on the average side: 45 and 55 are Average, 44.9 is Low and 55.5
    // is High.
    return t < 45 ? Level::Low : t <= 55 ? Level::Average : Level::High;
}

QString withheldLine(Factor factor, int unanswered)
{
    // The per-factor item count assumes the items are split evenly over the factors.
    return QStringLiteral("عامل %1 تفسير نشد: %2 سؤال از %3 سؤال آن بي پاسخ است")
        .arg(factorLetter(factor), persianNumber(unanswered), persianNumber(kItemCount / kFactorCount));
}

QString build(const QStringList &tScores, const QString &caveat, const QMap<Factor, int> &withheld)
{
    const QString lineBreak = QStringLiteral("\r\n");
    // The caveat is followed by a blank line before the first heading.
    QString text = caveat.isEmpty() ? QString() : caveat + lineBreak + lineBreak;
    for (Factor f : kFactors) {
        if (f != Factor::N)
            text += lineBreak + lineBreak + u' ';
        text += heading(f) + lineBreak
                + (withheld.contains(f) ? withheldLine(f, withheld.value(f)) : paragraph(f, levelFor(tScores.value(int(f)))));
    }
    return text;
}

QString build(const SubjectScoring &subject)
{
    QMap<Factor, int> withheld;
    for (Factor f : kFactors)
        if (subject.withheld(f))
            withheld.insert(f, subject.validity.unansweredByFactor.at(int(f)));
    return build(subject.t, validityCaveat(subject.validity), withheld);
}

} // namespace Interpretation

bool ensureSubjectRow(const DataStore &store, const QString &code, QString *error)
{
    RecordSet subject(store, Tables::IDE);
    subject.select(Fields::Code, code);
    // A failed read is reported rather than taken for a missing row, so a row is never added on a
    // read error.
    if (subject.readFailed()) {
        *error = subject.lastError();
        return false;
    }
    if (!subject.atEnd())
        return true;
    subject.add();
    subject.set(Fields::Code, code);
    if (subject.commit())
        return true;
    *error = subject.lastError();
    return false;
}

bool deletedElsewhere(const DataStore &store, const QString &code, QString *error)
{
    // On a store that is not shared, a subject is never reported as deleted.
    if (!store.isShared())
        return false;
    RecordSet subject(store, Tables::IDE);
    subject.select(Fields::Code, code);
    if (subject.readFailed()) {
        *error = subject.lastError();
        return false;
    }
    return subject.atEnd();
}

SavedInterpretation::SavedInterpretation(const DataStore &store)
    : m_store(store)
{
}

SavedInterpretation::~SavedInterpretation() = default;

namespace {

// The number of the norm table the subject's saved text was written under; 0 when not known.
int recordedNorms(const DataStore &store, const QString &code)
{
    RecordSet record(store, Tables::InterpretationNorms);
    record.select(Fields::Code, code);
    // A stored empty Number reads back as 0, the "not known" value that save writes when no table
    // is in use.
    return record.atEnd() ? 0 : record.get(Fields::Number).toInt();
}

int normsInUse(const DataStore &store)
{
    int number = 0;
    // The number stays 0 when numberInUse fails.
    QString ignored; // not known: no note is shown, and the text is saved as ever
    return NormHistory::numberInUse(store, &number, &ignored) ? number : 0;
}

} // namespace

bool SavedInterpretation::BindSavedInterpretation(const QString &code, QString *error)
{
    m_code = code;
    m_madeUnder = recordedNorms(m_store, code);
    m_inUse = normsInUse(m_store);
    m_row = std::make_unique<RecordSet>(m_store, Tables::IDE);
    m_row->select(Fields::Code, code);
    if (!m_row->atEnd())
        return true;
    // No subject row to hold it: the interpretation goes to the subject's row of Otherr.
    m_row = std::make_unique<RecordSet>(m_store, Tables::Otherr);
    m_row->select(Fields::Code, code);
    // A row is added only when the read succeeded and found nothing; a failed read falls through
    // to the error below.
    if (m_row->atEnd() && !m_row->readFailed()) {
        m_row->add();
        m_row->set(Fields::Code, code);
        if (m_row->commit())
            m_row->select(Fields::Code, code);
    }
    if (!m_row->atEnd())
        return true;
    *error = m_row->lastError();
    // After a failed bind, text() is empty and save refuses.
    m_row.reset();
    return false;
}

QString SavedInterpretation::text() const
{
    return m_row && !m_row->atEnd() ? m_row->get(Fields::Tafsirr) : QString();
}

bool SavedInterpretation::save(const QString &text, QString *error)
{
    if (!m_row || m_row->atEnd()) {
        *error = QStringLiteral("no row to hold the interpretation");
        return false;
    }
    const int inUse = normsInUse(m_store);
    RecordSet record(m_store, Tables::InterpretationNorms);
    record.select(Fields::Code, m_code);
    // A failed read stops the save before anything is set, so no duplicate norms record is added.
    if (record.readFailed()) {
        *error = record.lastError();
        return false;
    }
    if (record.atEnd()) {
        record.add();
        record.set(Fields::Code, m_code);
    }
    // An unknown table is stored as an empty field, not as 0.
    record.set(Fields::Number, inUse > 0 ? QString::number(inUse) : QStringLiteral(""));
    m_row->set(Fields::Tafsirr, text);
    // One transaction on the subjects file. A text kept in Otherr (the norms file) is written
    // first on its own; a record that then fails leaves the older one, which at worst shows the
    // note when it need not.
    Transaction transaction(m_store.connection(StoreFile::Subjects));
    // The two members are updated only on success, so madeUnderOtherNorms turns false right after
    // a good save.
    if (commitTogether(transaction, {m_row.get(), &record}, error)) {
        m_madeUnder = inUse;
        m_inUse = inUse;
        return true;
    }
    // Selecting again drops the set but uncommitted Tafsirr, so text() keeps giving the stored
    // text.
    m_row->select(Fields::Code, m_code); // the unwritten text stays in the panel, not here
    return false;
}

bool SavedInterpretation::madeUnderOtherNorms() const
{
    // For example, text saved under table 2 while table 3 is in use gives true; a 0 on either side
    // gives false.
    return !text().isEmpty() && m_madeUnder > 0 && m_inUse > 0 && m_madeUnder != m_inUse;
}

} // namespace velmar
