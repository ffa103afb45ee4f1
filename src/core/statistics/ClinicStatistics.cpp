/*
 * Gathers a clinic's complete, valid protocols from the results export and computes each factor's
 * statistics over them: raw-score mean and standard deviation overall and by sex, item means,
 * corrected item-total correlations and Cronbach's alpha. readClinicSample fills a ClinicSample,
 * which clinicStatistics turns into figures for statisticsJson and statisticsText. deriveNorms
 * builds a T-score table for every raw score from the men's and women's means and deviations, and
 * loadDerivedNorms writes it to a temporary CSV and passes that to importNorms.
 */
#include "core/statistics/ClinicStatistics.h"

#include "base/LeadingNumber.h"
#include "base/PersianCalendar.h"
#include "core/capture/KeyingTables.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/Validity.h"
#include "core/store/DataStore.h"
#include "core/store/SafeFile.h"
#include "core/store/Schema.h"
#include "core/subjects/Registration.h"

#include <QJsonValue>
#include <QTemporaryDir>

#include <cmath>

namespace velmar {

namespace {

QString menText()
{
    // Index 0 of sexTexts is taken as men and index 1 as women throughout; a protocol whose sex
    // text matches neither counts only in the overall figures.
    return Registration::sexTexts().at(0);
}

QString womenText()
{
    return Registration::sexTexts().at(1);
}

// Items of a factor, in item order.
QList<int> itemsOf(Factor f)
{
    // Item numbers are 1-based, as factorOfItem takes them; callers subtract one to index a
    // protocol's items.
    QList<int> items;
    for (int item = 1; item <= kItemCount; ++item)
        if (factorOfItem(item) == f)
            items << item;
    return items;
}

// Mean and variance (n - 1) in two passes, so that large sums lose no precision.
struct Moments {
    int n = 0;
    double mean = 0;
    double variance = 0; // meaningful from n = 2
};

template<typename Value>
Moments momentsOf(int n, Value value)
{
    Moments m;
    m.n = n;
    // With no values the mean and variance stay 0; summaryOf and the callers check n before using
    // them.
    if (n == 0)
        return m;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += value(i);
    m.mean = sum / n;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const double d = value(i) - m.mean;
        squares += d * d;
    }
    // Example: values 2 and 4 give mean 3, squared deviations 1 + 1 = 2, and variance 2 / (2 - 1)
    // = 2.
    m.variance = n > 1 ? squares / (n - 1) : 0;
    return m;
}

Summary summaryOf(const QList<int> &scores)
{
    const Moments m = momentsOf(int(scores.size()), [&](int i) { return double(scores.at(i)); });
    Summary s;
    s.n = m.n;
    // An unset mean or sd stays empty, which shows as null in the JSON and "-" in the text.
    if (m.n > 0)
        s.mean = m.mean;
    if (m.n > 1)
        s.sd = std::sqrt(m.variance);
    return s;
}

QJsonValue jsonNumber(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject summaryJson(const Summary &s)
{
    return {{QStringLiteral("n"), s.n}, {QStringLiteral("mean"), jsonNumber(s.mean)}, {QStringLiteral("sd"), jsonNumber(s.sd)}};
}

} // namespace

int ClinicSample::count(const QString &sex) const
{
    int n = 0;
    // Only an exact match with the sex text counts; each bool adds 0 or 1.
    for (const SampleProtocol &p : protocols)
        n += p.sex == sex;
    return n;
}

bool readClinicSample(const DataStore &store, const ResultsExport::Selection &selection, ClinicSample *sample,
                      QString *error)
{
    *sample = {};
    // Column positions come from the export's header, and the assertion requires the 60 item
    // columns to be contiguous from "1" to "60", because answers below indexes them as one run.
    const QStringList header = ResultsExport::header();
    const qsizetype sexColumn = header.indexOf(Fields::Jens);
    const qsizetype firstItem = header.indexOf(QStringLiteral("1"));
    Q_ASSERT(sexColumn >= 0 && firstItem >= 0 && header.at(firstItem + kItemCount - 1) == u"60");
    ResultsExport::Rows rows(store, selection);
    while (rows.next()) {
        const QByteArrayView *answers = rows.cells().data() + firstItem;
        SampleProtocol protocol;
        bool complete = true;
        // The loop stops at the first answer that cannot be keyed; value_or(0) only fills the slot
        // of a protocol that is then dropped.
        for (int i = 0; i < kItemCount && complete; ++i) {
            const auto keyed = Keying::storedKeyedAnswer(answers[i]);
            complete = keyed.has_value();
            protocol.items[i] = keyed.value_or(0);
        }
        // Each excluded protocol is counted once: an incomplete one goes to unanswered and never
        // reaches the validity check.
        if (!complete) {
            ++sample->unanswered;
            continue;
        }
        // Any raised indicator excludes the protocol, even on an answer set that is complete.
        if (validityOf(answers).raised()) {
            ++sample->flagged;
            continue;
        }
        protocol.sex = QString::fromUtf8(rows.cells().at(sexColumn));
        sample->protocols << protocol;
    }
    // On a read failure the sample is cleared, so the rows already gathered are never used.
    if (rows.failed()) {
        *error = rows.error();
        *sample = {};
        return false;
    }
    sample->undated = rows.undated();
    return true;
}

ClinicStatistics clinicStatistics(const ClinicSample &sample)
{
    ClinicStatistics s;
    s.n = int(sample.protocols.size());
    s.unanswered = sample.unanswered;
    s.flagged = sample.flagged;
    const int n = s.n;
    for (Factor f : kFactors) {
        FactorStatistics &out = s.factors[int(f)];
        const QList<int> items = itemsOf(f);
        // raw holds one sum per protocol in sample order, and the item loops below index it by
        // that same order.
        QList<int> raw(n), men, women;
        for (int i = 0; i < n; ++i) {
            const SampleProtocol &p = sample.protocols.at(i);
            int sum = 0;
            for (int item : items)
                sum += p.items[item - 1];
            raw[i] = sum;
            if (p.sex == menText()) {
                men << sum;
                // The counts are keyed by raw sum, giving how many men or women reached each
                // score.
                ++out.menCounts[sum];
            } else if (p.sex == womenText()) {
                women << sum;
                ++out.womenCounts[sum];
            }
        }
        out.all = summaryOf(raw);
        out.men = summaryOf(men);
        out.women = summaryOf(women);

        const Moments total = momentsOf(n, [&](int i) { return double(raw.at(i)); });
        double itemVariances = 0;
        for (int item : items) {
            const auto value = [&](int i) { return double(sample.protocols.at(i).items[item - 1]); };
            // The rest is the factor total without this item, which makes the correlation the
            // corrected item-total one: the item is not correlated with itself.
            const auto rest = [&](int i) { return double(raw.at(i)) - value(i); };
            const Moments x = momentsOf(n, value);
            const Moments y = momentsOf(n, rest);
            itemVariances += x.variance;
            ItemStatistics stat;
            stat.item = item;
            if (n > 0)
                stat.mean = x.mean;
            // The correlation needs at least two protocols and spread on both sides; an item
            // everyone answered alike has variance 0 and keeps no itemTotal.
            if (n > 1 && x.variance > 0 && y.variance > 0) {
                double products = 0;
                for (int i = 0; i < n; ++i)
                    products += (value(i) - x.mean) * (rest(i) - y.mean);
                // Covariance over n - 1 divided by the product of the two standard deviations, the
                // Pearson r.
                stat.itemTotal = products / (n - 1) / std::sqrt(x.variance * y.variance);
            }
            out.items << stat;
        }
        if (n > 1 && total.variance > 0) {
            const double k = kItemsPerFactor;
            // Example: k = 12, item variances summing to 6 and total variance 24 give 12 / 11 × (1
            // - 0.25) ≈ 0.818.
            out.alpha = k / (k - 1) * (1 - itemVariances / total.variance);
        }
    }
    return s;
}

QJsonObject statisticsJson(const ClinicStatistics &s)
{
    QJsonObject factors;
    for (Factor f : kFactors) {
        const FactorStatistics &stat = s.factors[int(f)];
        QJsonObject items;
        // Items are keyed by their number as text.
        for (const ItemStatistics &item : stat.items)
            items.insert(QString::number(item.item), QJsonObject{{QStringLiteral("mean"), jsonNumber(item.mean)},
                                                                 {QStringLiteral("itemTotal"), jsonNumber(item.itemTotal)}});
        QJsonObject factor = summaryJson(stat.all);
        factor.insert(QStringLiteral("alpha"), jsonNumber(stat.alpha));
        // The by-sex keys are the sex texts themselves.
        factor.insert(QStringLiteral("bySex"), QJsonObject{{menText(), summaryJson(stat.men)}, {womenText(), summaryJson(stat.women)}});
        factor.insert(QStringLiteral("items"), items);
        factors.insert(factorLetter(f), factor);
    }
    return {{QStringLiteral("n"), s.n},
            {QStringLiteral("excluded"), QJsonObject{{QStringLiteral("unanswered"), s.unanswered}, {QStringLiteral("flagged"), s.flagged}}},
            {QStringLiteral("factors"), factors}};
}

QString sampleDescription(const QString &group, const QString &from, const QString &to)
{
    // An empty group means all subjects; each date is shown in ASCII digits.
    QString text = group.isEmpty() ? QStringLiteral("همه آزمودني ها") : QStringLiteral("گروه %1").arg(group);
    if (!from.isEmpty())
        text += QStringLiteral("، ثبت شده از %1").arg(asciiDigits(from));
    if (!to.isEmpty())
        text += QStringLiteral("، تا %1").arg(asciiDigits(to));
    return text;
}

QString statisticText(const std::optional<double> &value, int decimals)
{
    // An empty value shows as "-" whatever the decimals.
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("-");
}

QString statisticsText(const ClinicStatistics &s)
{
    // The marker goes after a weak factor's alpha line or a weak item's line, as the second line
    // explains.
    const QString weak = QStringLiteral(" (!)");
    QStringList lines;
    lines << QStringLiteral("نمونه: %1 آزمودني؛ کنار گذاشته: %2 با پاسخ ناقص، %3 با هشدار اعتبار").arg(s.n).arg(s.unanswered).arg(s.flagged);
    lines << QStringLiteral("(!): آلفاي کمتر از %1 يا همبستگي اصلاح شده سؤال با کل کمتر از %2")
                 .arg(ClinicStatistics::kWeakAlpha)
                 .arg(ClinicStatistics::kWeakItemTotal);
    const auto summaryLine = [](const QString &who, const Summary &m) {
        return QStringLiteral("  %1: n %2، ميانگين %3، انحراف معيار %4")
            .arg(who)
            .arg(m.n)
            .arg(statisticText(m.mean, 2), statisticText(m.sd, 2));
    };
    for (Factor f : kFactors) {
        const FactorStatistics &stat = s.factors[int(f)];
        lines << QString();
        lines << QStringLiteral("%1 (%2)  آلفاي کرونباخ %3%4")
                     .arg(factorName(f), factorLetter(f), statisticText(stat.alpha),
                          ClinicStatistics::weakFactor(stat) ? weak : QString());
        lines << summaryLine(QStringLiteral("همه"), stat.all) << summaryLine(menText(), stat.men)
              << summaryLine(womenText(), stat.women);
        lines << QStringLiteral("  سؤال\tميانگين\tهمبستگي اصلاح شده با کل");
        for (const ItemStatistics &item : stat.items)
            lines << QStringLiteral("  %1\t%2\t%3%4")
                         .arg(item.item)
                         .arg(statisticText(item.mean, 2), statisticText(item.itemTotal),
                              ClinicStatistics::weakItem(item) ? weak : QString());
    }
    // The text ends with a line break after its last line.
    return lines.join(u'\n') + u'\n';
}

// Example: raw 30, mean 25 and sd 4 give 50 + 12.5 = 62.5, which rounds to 63.
double derivedT(double raw, double mean, double sd)
{
    // std::round takes halves away from zero: 52.5 gives 53 and -12.5 gives -13.
    return std::round(50.0 + 10.0 * (raw - mean) / sd);
}

QString DerivedNorms::source(const QString &text, const QDate &day) const
{
    // The source text is trimmed, then followed by the two counts and the day as a Persian date.
    return QStringLiteral("%1 — از %2 مرد و %3 زن اين مرکز، %4").arg(text.trimmed()).arg(men).arg(women).arg(PersianDate(day, 0));
}

std::optional<DerivedNorms> deriveNorms(const ClinicSample &sample, int minimum, QString *refusal)
{
    const QString unchanged = QStringLiteral(" جدول هنجار تغيير نکرد.");
    DerivedNorms norms;
    norms.men = sample.count(menText());
    norms.women = sample.count(womenText());
    // Every refusal ends with the sentence that the norm table did not change, and returns before
    // anything is written.
    if (norms.men < minimum || norms.women < minimum) {
        *refusal = QStringLiteral("براي هنجاريابي دست کم %1 آزمودني از هر جنس لازم است؛ نمونه %2 مرد و %3 زن دارد.")
                       .arg(minimum)
                       .arg(norms.men)
                       .arg(norms.women)
                   + unchanged;
        return std::nullopt;
    }
    const ClinicStatistics s = clinicStatistics(sample);
    for (int raw = 0; raw <= kMaxRawScore; ++raw)
        norms.rows << QStringList(1 + 2 * kFactorCount, QString::number(raw));
    for (const QString &sex : {menText(), womenText()}) {
        // Men's columns come first in factor order, then the women's.
        const int offset = sex == menText() ? 1 : 1 + kFactorCount;
        for (Factor f : kFactors) {
            const Summary &m = sex == menText() ? s.factors[int(f)].men : s.factors[int(f)].women;
            // A missing or zero deviation makes every T undefined, so the whole table is refused.
            if (!m.sd || *m.sd == 0) {
                *refusal = QStringLiteral("انحراف معيار %1 (%2) در %3 صفر است؛ نمره T از آن ساخته نمي شود.")
                               .arg(factorName(f), factorLetter(f), sex == menText() ? QStringLiteral("مردان") : QStringLiteral("زنان"))
                           + unchanged;
                return std::nullopt;
            }
            for (int raw = 0; raw <= kMaxRawScore; ++raw) {
                const double t = derivedT(raw, *m.mean, *m.sd);
                // One T outside the allowed range refuses the whole table rather than clipping it.
                if (t < kLowestT || t > kHighestT) {
                    *refusal = QStringLiteral("نمره T %1 براي نمره خام %2 در %3 (%4)، %5، بيرون از %6 تا %7 است.")
                                   .arg(t)
                                   .arg(raw)
                                   .arg(factorName(f), factorLetter(f), sex == menText() ? QStringLiteral("مردان") : QStringLiteral("زنان"))
                                   .arg(kLowestT)
                                   .arg(kHighestT)
                               + unchanged;
                    return std::nullopt;
                }
                // t is already whole after rounding; the integer cast writes it without a decimal
                // part.
                norms.rows[raw][offset + int(f)] = QString::number(qint64(t));
            }
        }
    }
    return norms;
}

bool writeDerivedNorms(const DerivedNorms &norms, const QString &csvPath, QString *error)
{
    SafeFile file(csvPath);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    // The header is the norm table's own field list, and every line ends in CR LF; write results
    // are not checked, and commit reports a failure.
    file.write(normTableFields().join(u',').toUtf8() + "\r\n");
    for (const QStringList &row : norms.rows)
        file.write(row.join(u',').toUtf8() + "\r\n");
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool loadDerivedNorms(const DataStore &store, const DerivedNorms &norms, const QString &source, const QDateTime &made,
                      bool *refused, QString *problem)
{
    // Through the import itself, so that a derived table passes the same checks and lands in
    // the same one transaction as a table the clinic brings.
    *refused = false;
    // The temporary folder and the CSV inside it are removed when scratch goes out of scope, after
    // the import has read the file.
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("derived.csv"));
    if (!scratch.isValid() || !writeDerivedNorms(norms, path, problem)) {
        // writeDerivedNorms sets problem itself, so only the folder's failure needs its reason
        // copied here.
        if (!scratch.isValid())
            *problem = scratch.errorString();
        return false;
    }
    return importNorms(store, path, source, made, refused, problem);
}

} // namespace velmar
