/*
 * Checks the clinic statistics and the norm derivation against an embedded Python script that
 * computes the same figures from a JSON copy of a generated sample, and checks the CLI's JSON,
 * plain text and PDF output, the preview, and the statistics screen. initTestCase fills the test
 * folder's store through fillSubjects and writes that JSON copy, which independent() passes to the
 * script. The CLI tests compare the two results with agrees, then read the PDF back through
 * pdfinfo, pdftotext and pdftoppm to check pages, margins, colours and legend layout. Qt Test runs
 * the slots in declaration order, and normsDeriveDryRunThenLoad replaces the store's norm table,
 * so the tests before it still see the provisional table. The three screen tests after it each
 * build their own MainWindowFixture and fill its store again.
 */
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "core/reports/ClinicStatisticsReport.h"
#include "core/reports/ReportRenderer.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/Validity.h"
#include "core/statistics/ClinicStatistics.h"
#include "core/store/DataStore.h"
#include "core/store/NormHistory.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "ModalStep.h"
#include "PreviewPages.h"
#include "ProcessChecks.h"
#include "screens/scoring/ClinicStatisticsScreen.h"
#include "TestFolder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTableView>
#include <QPushButton>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cmath>
#include <random>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ModalStep;
using velmar::test::ScriptedDialogs;
using velmar::test::Run;
using velmar::test::TestFolder;
using velmar::test::run;

namespace {

// The same figures computed apart from the program, exactly in fractions where Python can:
// the subjects (all of them, each with what it is: ok, unanswered or flagged) from a JSON file,
// then either the statistics of those a group and a day range choose, or the derived norm table.
const char *const kIndependent = R"(
import json, math, sys
from fractions import Fraction as F
subjects = json.load(open(sys.argv[1], encoding='utf-8'))
mode, group, lo, hi = sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
chosen = [s for s in subjects if (not group or s['group'].lower() == group.lower()) and lo <= s['day'] <= hi]
ok = [s for s in chosen if s['kind'] == 'ok']
def moments(xs):
    n = len(xs)
    m = F(sum(xs), n) if n else None
    v = sum((F(x) - m) ** 2 for x in xs) / (n - 1) if n > 1 else None
    return m, v
def summary(xs):
    m, v = moments(xs)
    return {'n': len(xs), 'mean': None if m is None else float(m), 'sd': None if v is None else math.sqrt(v)}
factors = {}
for f, letter in enumerate('NEOAC'):
    items = [i for i in range(1, 61) if (i - 1) % 5 == f]
    raw = [sum(s['items'][i - 1] for i in items) for s in ok]
    out = summary(raw)
    out['bySex'] = {sex: summary([r for r, s in zip(raw, ok) if s['sex'] == sex]) for sex in ('مرد', 'زن')}
    vt = moments(raw)[1]
    out['items'] = {}
    variances = F(0)
    for i in items:
        x = [s['items'][i - 1] for s in ok]
        y = [r - v for r, v in zip(raw, x)]
        mx, vx = moments(x)
        my, vy = moments(y)
        variances += vx
        r = None
        if vx and vy:
            cov = sum((a - mx) * (b - my) for a, b in zip(x, y)) / (len(x) - 1)
            r = float(cov) / math.sqrt(float(vx) * float(vy))
        out['items'][str(i)] = {'mean': float(mx), 'itemTotal': r}
    out['alpha'] = float(F(12, 11) * (1 - variances / vt)) if vt else None
    factors[letter] = out
if mode == 'stats':
    print(json.dumps({'n': len(ok), 'excluded': {'unanswered': sum(s['kind'] == 'unanswered' for s in chosen),
                                                 'flagged': sum(s['kind'] == 'flagged' for s in chosen)},
                      'factors': factors}, ensure_ascii=False))
else:
    def t(raw, summ):
        x = 50 + 10 * (raw - summ['mean']) / summ['sd']
        return int(math.copysign(math.floor(abs(x) + 0.5), x))
    lines = ['Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF']
    for raw in range(49):
        lines.append(','.join([str(raw)] + [str(t(raw, factors[l]['bySex'][sex])) for sex in ('مرد', 'زن') for l in 'NEOAC']))
    print('\r\n'.join(lines), end='\r\n')
)";

// Equal as JSON, numbers to 1e-9.
bool agrees(const QJsonValue &got, const QJsonValue &want, const QString &where, QString *difference)
{
    // Numbers match within an absolute 1e-9, so a float rounding difference such as 0.7000000001
    // against 0.7 passes. A double on one side only falls through to the failure at the end.
    if (want.isDouble() && got.isDouble() && std::abs(got.toDouble() - want.toDouble()) <= 1e-9)
        return true;
    if (want.isObject() && got.isObject()) {
        const QJsonObject g = got.toObject(), w = want.toObject();
        // QJsonObject::keys is sorted, so this list comparison fails on any missing or extra key
        // and reports both key lists.
        if (g.keys() != w.keys()) {
            *difference = where + u": keys "_s + g.keys().join(u',') + u" against "_s + w.keys().join(u',');
            return false;
        }
        // Recursion builds the path of the first mismatch, such as "stats/factors/N/alpha", and
        // stops at the first one found.
        for (const QString &key : w.keys())
            if (!agrees(g.value(key), w.value(key), where + u'/' + key, difference))
                return false;
        return true;
    }
    // The script prints None (JSON null) for a mean, SD or alpha it cannot compute, and the
    // program must give null there too.
    if (want.isNull() && got.isNull())
        return true;
    *difference = where + u": "_s + QString::fromUtf8(QJsonDocument(QJsonArray{got, want}).toJson(QJsonDocument::Compact));
    return false;
}

const QString kMen = u"مرد"_s;
const QString kWomen = u"زن"_s;

// A protocol whose every factor's items add up to the raw score given for it.
SampleProtocol protocolWithRaw(const QString &sex, int raw)
{
    // Items are filled greedily with 4s until the raw score is used up. For example, 21 gives
    // 4,4,4,4,4,1 followed by zeros. Any raw score above 4 times the item count loses its excess.
    SampleProtocol p;
    p.sex = sex;
    for (int f = 0; f < kFactorCount; ++f) {
        int left = raw;
        for (int k = 0; k < kItemsPerFactor; ++k) {
            // Factor f's items are positions f, f+kFactorCount, and so on, the same split as the
            // script's (i - 1) % 5 == f.
            p.items[k * kFactorCount + f] = std::min(4, left);
            left -= p.items[k * kFactorCount + f];
        }
    }
    return p;
}

ClinicSample sampleOf(const QList<int> &men, const QList<int> &women)
{
    // Men's protocols come first, then women's, one protocol per raw score given.
    ClinicSample sample;
    for (int raw : men)
        sample.protocols << protocolWithRaw(kMen, raw);
    for (int raw : women)
        sample.protocols << protocolWithRaw(kWomen, raw);
    return sample;
}

// 500 generated clients and a few more: five factors, each a common trait plus noise, Openness
// weaker (alpha below 0.7) and item 56 pure noise (a weak item); some sexes unknown; every 50th
// left incomplete, invalid, flagged, or incomplete and flagged; two never tested.
// Returns what the independent computation reads, and a subject of the sample with a sex.
void fillSubjects(DataStore &store, QJsonArray *all, int *okCode, QString *okSex)
{
    // Every insert runs inside one transaction that is committed at the end, so the store receives
    // the sample in one write.
    QSqlDatabase db = store.connection(StoreFile::Subjects);
    QVERIFY(db.transaction());
    QSqlQuery subject(db), answers(db);
    QVERIFY(subject.prepare(u"INSERT INTO IDE (Code, FName, LName, Jens, \"Group\", Date) VALUES (?, ?, ?, ?, ?, ?)"_s));
    // There are sixty placeholders, one for each answer column. The column names are quoted
    // because they are bare numbers.
    QStringList marks(60, u"?"_s);
    QStringList columns;
    for (int i = 1; i <= 60; ++i)
        columns << u"\"%1\""_s.arg(i);
    QVERIFY(answers.prepare(u"INSERT INTO Answer (Code, %1) VALUES (?, %2)"_s.arg(columns.join(u','), marks.join(u','))));

    // The fixed seed makes the sample identical on every run, so the weak factor and weak item the
    // tests assert are always present.
    std::mt19937 random(24);
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> answer(0, 4);
    for (int code = 1; code <= 502; ++code) {
        // Every 37th code is left without a sex, so it counts in the totals but in neither sex's
        // figures. The other codes draw a sex at random.
        const QString sex = code % 37 == 0 ? QString() : (random() % 2 ? kMen : kWomen);
        const QString group = code % 3 == 0 ? u"B"_s : u"A"_s;
        // The day runs 1 to 28. For example, code 27 gives day 28 and code 28 gives day 1.
        const int day = 1 + code % 28;
        QStringList stored;
        // A protocol is redrawn until validityOf raises nothing, so the only flagged or incomplete
        // subjects are the ones made so below.
        do {
            std::array<double, kFactorCount> trait;
            for (double &z : trait)
                z = normal(random);
            stored.clear();
            for (int item = 1; item <= 60; ++item) {
                const int f = (item - 1) % kFactorCount;
                // Factor index 2 is O in NEOAC order. A loading of 0.25 gives its items little
                // shared trait against the 0.9 noise, which keeps its alpha below 0.7.
                const double loading = f == 2 ? 0.25 : 1.0;
                // Item 56 falls in factor N, since (56 - 1) % 5 == 0. It is drawn uniformly and
                // independently of the trait, so its item-total correlation stays low.
                const int value = item == 56 ? answer(random)
                                             : int(std::lround(std::clamp(2 + loading * trait[f] + 0.9 * normal(random), 0.0, 4.0)));
                stored << QString::number(value);
            }
        } while (validityOf(stored).raised());
        QString kind = u"ok"_s;
        // Codes 501 and 502 get an IDE row but no Answer row. Their JSON items are left over from
        // the last draw, but their kind keeps them out of every figure.
        if (code > 500) {
            kind = u"unanswered"_s; // registered, never tested
        } else if (code % 50 == 0) {
            // Blanking item 7 makes the protocol incomplete.
            stored[6].clear();
            kind = u"unanswered"_s;
        } else if (code % 50 == 10 || code % 50 == 25) {
            // A constant 2 on every item raises the validity flag, as the QVERIFY below confirms.
            // Code 10 of each fifty is also left incomplete, and the program counts incompleteness
            // before the flag.
            stored = QStringList(60, u"2"_s); // "no opinion" throughout
            QVERIFY(validityOf(stored).raised());
            if (code % 50 == 10)
                stored[2].clear();
            kind = code % 50 == 10 ? u"unanswered"_s : u"flagged"_s; // incomplete counts first
        } else if (code % 50 == 40) {
            // A 5 lies outside the 0..4 answer range, and the subject is counted as unanswered.
            stored[8] = u"5"_s;
            kind = u"unanswered"_s;
        }
        // The date is stored as a Persian-calendar string, 1403/01/DD with a zero-padded day. The
        // JSON keeps the bare day number for the script's range filter.
        for (const QVariant &v : {QVariant(QString::number(code)), QVariant(u"نام"_s), QVariant(u"%1"_s.arg(code)),
                                  QVariant(sex), QVariant(group), QVariant(u"1403/01/%1"_s.arg(day, 2, 10, QChar(u'0')))})
            subject.addBindValue(v);
        QVERIFY2(subject.exec(), qPrintable(subject.lastError().text()));
        if (code <= 500) {
            answers.addBindValue(QString::number(code));
            for (const QString &text : stored)
                answers.addBindValue(text);
            QVERIFY2(answers.exec(), qPrintable(answers.lastError().text()));
        }
        QJsonArray items;
        // A blank answer becomes 0 here, which does not matter because such subjects are never of
        // kind ok.
        for (const QString &text : stored)
            items << text.toInt();
        *all << QJsonObject{{u"sex"_s, sex}, {u"group"_s, group}, {u"day"_s, day}, {u"kind"_s, kind}, {u"items"_s, items}};
        // The first ok subject with a known sex is kept so that scoring can later be checked
        // against the right sex's T column.
        if (kind == u"ok" && !sex.isEmpty() && *okCode == 0) {
            *okCode = code;
            *okSex = sex;
        }
    }
    QVERIFY(db.commit());
}

} // namespace

// Each slot relies on the sample initTestCase stored in m_folder, except the three screen tests,
// which fill their own fixture's store.
class ClinicStatsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void statsAgreeWithAnIndependentComputation_data();
    void statsAgreeWithAnIndependentComputation();
    void plainTextMarksWeakItemsAndFactors();
    void reportPdfHoldsTablesAndHistograms();
    void previewShowsWhatPrints();
    void reportPdfStaysInsideItsMarginsWithGroupHeadings();
    void histogramLegendPairsEachSexWithItsColour();
    void derivedTRoundsHalvesAwayFromZero_data();
    void derivedTRoundsHalvesAwayFromZero();
    void deriveRefusals_data();
    void deriveRefusals();
    void normsDeriveDryRunThenLoad(); // last: it replaces the fixture's norms
    void screenShowsAndDerivesAfterConfirmation();
    void screenShowsEachPageAsThePdfHasIt();
    void screenListsNormTablesAndPutsOneInUse();

private:
    // Every CLI call gets --data set to the test folder, so it reads the store that initTestCase
    // filled.
    Run cli(const QStringList &arguments) { return run(QStringLiteral(VELMAR_CLI_PATH), QStringList{u"--data"_s, m_folder.path()} + arguments); }
    // By default there is no group and the day range is 0..99, which selects every generated
    // subject.
    Run independent(const QString &mode, const QString &group = {}, int from = 0, int to = 99);

    TestFolder m_folder;
    // initTestCase sets this path, and every independent() call depends on it.
    QString m_subjects; // the JSON file the independent computation reads
    int m_okCode = 0;   // a subject in the sample with a sex
    QString m_okSex;
};

// This runs once before every slot. The store written here is what every cli() call reads.
void ClinicStatsTest::initTestCase()
{
    DataStore store(m_folder.path());
    QVERIFY(store.open());
    QJsonArray all;
    fillSubjects(store, &all, &m_okCode, &m_okSex);
    m_subjects = m_folder.filePath(u"subjects.json"_s);
    m_folder.write(u"subjects.json"_s, QJsonDocument(all).toJson(QJsonDocument::Compact));
}

Run ClinicStatsTest::independent(const QString &mode, const QString &group, int from, int to)
{
    // The script receives the JSON path, the mode, the group and the day bounds as argv[1] to
    // argv[5].
    return run(u"python3"_s, {u"-c"_s, QString::fromUtf8(kIndependent), m_subjects, mode, group, QString::number(from),
                              QString::number(to)});
}

void ClinicStatsTest::statsAgreeWithAnIndependentComputation_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("all") << QStringList() << QString() << 0 << 99;
    // The CLI gets a lowercase "b" while the script gets "B". The script matches groups
    // case-insensitively, so the program must do the same.
    QTest::newRow("a group, as the export matches it") << QStringList{u"--group"_s, u"b"_s} << u"B"_s << 0 << 99;
    // The lower bound uses Persian digits and an unpadded month and day, yet it must select days
    // 10 to 20, the same as the padded upper bound.
    QTest::newRow("a period, Persian digits") << QStringList{u"--from"_s, u"۱۴۰۳/۱/۱۰"_s, u"--to"_s, u"1403/01/20"_s}
                                              << QString() << 10 << 20;
}

void ClinicStatsTest::statsAgreeWithAnIndependentComputation()
{
    QFETCH(QStringList, options);
    QFETCH(QString, group);
    QFETCH(int, from);
    QFETCH(int, to);
    // The whole JSON object is compared, so a field added to the CLI output and not computed by
    // the script fails as a key mismatch.
    const Run stats = cli(QStringList{u"stats"_s, u"--json"_s} + options);
    QCOMPARE(stats.status, 0);
    const Run want = independent(u"stats"_s, group, from, to);
    QVERIFY2(want.status == 0, qPrintable(want.err));
    QJsonParseError error;
    const QJsonDocument got = QJsonDocument::fromJson(stats.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(stats.out));
    QString difference;
    QVERIFY2(agrees(got.object(), QJsonDocument::fromJson(want.out.toUtf8()).object(), u"stats"_s, &difference),
             qPrintable(difference));
    // These guard against the comparison passing trivially on an empty selection or with no
    // flagged exclusions.
    QVERIFY(got[u"n"_s].toInt() > 0);
    QVERIFY(got[u"excluded"_s][u"flagged"_s].toInt() > 0);
}

void ClinicStatsTest::plainTextMarksWeakItemsAndFactors()
{
    // The CLI's own JSON supplies the figures that the plain-text layout must show, so this test
    // checks formatting only, not the arithmetic.
    const QJsonObject stats = QJsonDocument::fromJson(cli({u"stats"_s, u"--json"_s}).out.toUtf8()).object();
    const Run text = cli({u"stats"_s});
    QCOMPARE(text.status, 0);
    int weakItems = 0;
    for (const QString &letter : {u"N"_s, u"E"_s, u"O"_s, u"A"_s, u"C"_s}) {
        const QJsonObject factor = stats[u"factors"_s][letter].toObject();
        const double alpha = factor[u"alpha"_s].toDouble();
        // Each factor heading shows alpha to three decimals and ends in " (!)" only when alpha is
        // below 0.7.
        const QString heading = u"(%1)  آلفاي کرونباخ %2"_s.arg(letter, QString::number(alpha, 'f', 3));
        QVERIFY2(text.out.contains(heading + (alpha < 0.7 ? u" (!)\n"_s : u"\n"_s)), qPrintable(heading));
        for (const QString &item : factor[u"items"_s].toObject().keys()) {
            const double r = factor[u"items"_s][item][u"itemTotal"_s].toDouble();
            // Each item line is a newline, two spaces, then the item, its mean to two decimals and
            // its item-total r to three decimals, separated by tabs. " (!)" is appended when r is
            // below 0.2.
            const QString line = u"\n  %1\t%2\t%3"_s.arg(item, QString::number(factor[u"items"_s][item][u"mean"_s].toDouble(), 'f', 2),
                                                        QString::number(r, 'f', 3));
            QVERIFY2(text.out.contains(line + (r < 0.2 ? u" (!)\n"_s : u"\n"_s)), qPrintable(line));
            // The bool adds 0 or 1, which counts the items that were marked.
            weakItems += r < 0.2;
        }
    }
    QVERIFY(stats[u"factors"_s][u"O"_s][u"alpha"_s].toDouble() < 0.7); // the fixture's weak factor
    QVERIFY(stats[u"factors"_s][u"N"_s][u"items"_s][u"56"_s][u"itemTotal"_s].toDouble() < 0.2); // and weak item
    QVERIFY(weakItems >= 1);
}

void ClinicStatsTest::reportPdfHoldsTablesAndHistograms()
{
    const QString pdf = m_folder.filePath(u"stats.pdf"_s);
    QCOMPARE(cli({u"stats"_s, pdf}).status, 0);
    const Run info = run(u"pdfinfo"_s, {pdf});
    // The report must have exactly six pages.
    QVERIFY(info.out.contains(QRegularExpression(u"Pages:\\s+6\\b"_s)));
    const Run text = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QCOMPARE(text.status, 0);
    const QJsonObject stats = QJsonDocument::fromJson(cli({u"stats"_s, u"--json"_s}).out.toUtf8()).object();
    for (const QString &letter : {u"N"_s, u"E"_s, u"O"_s, u"A"_s, u"C"_s}) {
        const QJsonObject factor = stats[u"factors"_s][letter].toObject();
        // These look only for the numbers' presence anywhere in the text, not for where they sit.
        QVERIFY(text.out.contains(QString::number(factor[u"alpha"_s].toDouble(), 'f', 3)));
        QVERIFY(text.out.contains(QString::number(factor[u"sd"_s].toDouble(), 'f', 2)));
        for (const QString &item : factor[u"items"_s].toObject().keys())
            QVERIFY2(text.out.contains(QString::number(factor[u"items"_s][item][u"itemTotal"_s].toDouble(), 'f', 3)),
                     qPrintable(item));
    }
    QVERIFY(text.out.contains(u"T = 50"_s)); // the norm table's marks
    // The histograms: both sexes' bars in their colours on a factor's page.
    const QString picture = m_folder.filePath(u"page"_s);
    // Only page 2 is rendered, at 40 dots an inch, into a single file that pdftoppm names
    // page.png.
    QCOMPARE(run(u"pdftoppm"_s, {u"-r"_s, u"40"_s, u"-f"_s, u"2"_s, u"-l"_s, u"2"_s, u"-png"_s, u"-singlefile"_s, pdf, picture}).status, 0);
    const QImage page(picture + u".png"_s);
    QVERIFY(!page.isNull());
    int men = 0, women = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // A pixel counts for a sex when its summed RGB distance from that sex's bar colour,
            // (40, 90, 170) for men and (200, 70, 60) for women, is under 30.
            men += std::abs(c.red() - 40) + std::abs(c.green() - 90) + std::abs(c.blue() - 170) < 30;
            women += std::abs(c.red() - 200) + std::abs(c.green() - 70) + std::abs(c.blue() - 60) < 30;
        }
    QVERIFY2(men > 200 && women > 200, qPrintable(u"%1 %2"_s.arg(men).arg(women)));
}

// Every page of the preview window as the PDF prints it (the comparison and its tolerance: see
// pageDifference): headings, the sample's line with its digits, the tables' "(!)" marks, the
// histograms' captions.
void ClinicStatsTest::previewShowsWhatPrints()
{
    DataStore store(m_folder.path());
    QVERIFY(store.open());
    ClinicSample sample;
    QString error;
    // The empty options read the whole sample, matching the CLI run with no group or period.
    QVERIFY2(readClinicSample(store, {}, &sample, &error), qPrintable(error));
    const ClinicStatisticsReport report(clinicStatistics(sample), NormTable::load(store), u"کلينيک آرامش"_s,
                                        sampleDescription(u"A"_s, u"1402/01/01"_s, {}));
    const QString pdf = m_folder.filePath(u"preview.pdf"_s);
    QVERIFY2(report.writePdf(pdf, &error), qPrintable(error));
    constexpr int kDotsPerInch = 100;
    // Both renderings use the same resolution, so each pair of pages has the same pixel size for
    // pageDifference.
    const QList<QImage> shown = velmar::test::previewedPages(report, kDotsPerInch);
    QCOMPARE(shown.size(), report.pageCount());
    for (int page = 0; page < report.pageCount(); ++page) {
        const QString difference = velmar::test::pageDifference(shown.at(page), velmar::test::pdfPage(pdf, page, kDotsPerInch));
        QVERIFY2(difference.isEmpty(), qPrintable(u"page %1: %2"_s.arg(page + 1).arg(difference)));
    }
}

// Every page's ink between the margins (half an inch, 36 points), and the summary table's
// column groups under their headings, above the figures' headings.
void ClinicStatsTest::reportPdfStaysInsideItsMarginsWithGroupHeadings()
{
    const QString pdf = m_folder.filePath(u"margins.pdf"_s);
    QCOMPARE(cli({u"stats"_s, pdf}).status, 0);
    // At 72 dots an inch a pixel is a point. A text's box as pdftotext -bbox gives it is its
    // first glyph's once the text is marked with what it says, so the ink is measured instead.
    const QString pictures = m_folder.filePath(u"margins"_s);
    QCOMPARE(run(u"pdftoppm"_s, {u"-r"_s, u"72"_s, u"-png"_s, pdf, pictures}).status, 0);
    for (int page = 1; page <= 6; ++page) {
        const QImage image(u"%1-%2.png"_s.arg(pictures).arg(page));
        // An A4 page at 72 dots an inch is 595 by 842 pixels. Any other size means the page format
        // changed.
        QCOMPARE(image.size(), QSize(595, 842));
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 235) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // The bounds allow 35 pixels rather than 36 as one point of slack for antialiased glyph
        // edges.
        QVERIFY2(left >= 35 && right <= 595 - 35, qPrintable(u"page %1: ink from %2 to %3"_s.arg(page).arg(left).arg(right)));
    }
    const Run text = run(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
    QCOMPARE(text.status, 0);
    const QStringList lines = text.out.split(u'\n');
    // lineWith returns the first line index containing the word, or -1 when no line does.
    const auto lineWith = [&lines](const QString &word) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines.at(i).contains(word))
                return i;
        return qsizetype(-1);
    };
    // The first line mentioning men is taken as the column-group line, and it must come before the
    // SD heading line.
    const qsizetype groups = lineWith(u"مرد"_s);
    const qsizetype headings = lineWith(u"انحراف معيار"_s);
    QVERIFY2(groups >= 0 && headings > groups, qPrintable(text.out));
    // The groups right to left as the columns run: all, men, women.
    static const QRegularExpression marks(u"[\u200e\u200f\u202a-\u202e\u2066-\u2069]"_s);
    const QStringList words = QString(lines.at(groups)).remove(marks).split(u' ', Qt::SkipEmptyParts);
    // pdftotext lists words left to right, so the right-to-left column order all, men, women
    // appears reversed here.
    QCOMPARE(words, (QStringList{u"زن"_s, u"مرد"_s, u"همه"_s}));
    // The SD heading appears three times, once under each column group.
    QCOMPARE(QString(lines.at(headings)).remove(marks).count(u"انحراف معيار"_s), 3);
}

// Each sex's name in the histogram's legend stands right beside the swatch of its own colour.
void ClinicStatsTest::histogramLegendPairsEachSexWithItsColour()
{
    const QString pdf = m_folder.filePath(u"legend.pdf"_s);
    QCOMPARE(cli({u"stats"_s, pdf}).status, 0);
    const QJsonObject stats = QJsonDocument::fromJson(cli({u"stats"_s, u"--json"_s}).out.toUtf8()).object();
    // Factor N's per-sex counts are the numbers printed in the legend beside each sex's name.
    const QJsonObject bySex = stats[u"factors"_s][u"N"_s][u"bySex"_s].toObject();
    // Where each legend text begins: pdftotext -bbox gives a text marked with what it says in
    // visual order (letters reversed, a number kept, brackets turned), its box starting at its
    // left end.
    const Run words = run(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"2"_s, u"-l"_s, u"2"_s, pdf, u"-"_s});
    QCOMPARE(words.status, 0);
    const QString picture = m_folder.filePath(u"legend"_s);
    QCOMPARE(run(u"pdftoppm"_s, {u"-r"_s, u"72"_s, u"-f"_s, u"2"_s, u"-l"_s, u"2"_s, u"-png"_s, u"-singlefile"_s, pdf, picture}).status, 0);
    const QImage page(picture + u".png"_s);
    QVERIFY(!page.isNull());
    const std::pair<QString, QColor> sexes[] = {{u"مرد"_s, QColor(40, 90, 170)}, {u"زن"_s, QColor(200, 70, 60)}};
    for (const auto &[sex, colour] : sexes) {
        QString name = sex;
        std::reverse(name.begin(), name.end());
        // The label is written the way pdftotext reports it: the name's letters reversed and the
        // brackets swapped. For example, n = 230 gives ")230( " followed by the reversed name.
        const QString label = u")%1( %2"_s.arg(bySex[sex][u"n"_s].toInt()).arg(name);
        const QRegularExpression word(u"<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">"_s
                                      + QRegularExpression::escape(label.toHtmlEscaped()) + u"</word>"_s);
        const QRegularExpressionMatch found = word.match(words.out);
        QVERIFY2(found.hasMatch(), qPrintable(label + u'\n' + words.out));
        // At 72 dots an inch, bbox coordinates are pixels. x is the text's left end and y is its
        // vertical middle.
        const int x = qRound(found.captured(1).toDouble());
        const int y = qRound((found.captured(2).toDouble() + found.captured(3).toDouble()) / 2);
        // The swatch is 11 points wide, 4 points before the text.
        for (int gap : {6, 9, 12}) {
            const QColor c = page.pixelColor(x - gap, y);
            QVERIFY2(std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 40,
                     qPrintable(u"%1: %2 points before it %3"_s.arg(sex).arg(gap).arg(c.name())));
        }
    }
}

void ClinicStatsTest::derivedTRoundsHalvesAwayFromZero_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sd");
    QTest::addColumn<double>("t");
    // T is 50 + 10(raw - mean)/sd. For raw 26 that is 50 + 10(1/4) = 52.5, which rounds to 53.
    QTest::newRow("52.5 up") << 26 << 25.0 << 4.0 << 53.0;
    QTest::newRow("47.5 up") << 24 << 25.0 << 4.0 << 48.0;
    // For raw 0, 50 + 10(-25/4) = -12.5. Rounding away from zero gives -13, not -12.
    QTest::newRow("-12.5 down") << 0 << 25.0 << 4.0 << -13.0;
    QTest::newRow("-10 as it is") << 1 << 25.0 << 4.0 << -10.0;
    // For raw 10, 50 + 10(-2/3) = 43.33, which rounds to 43.
    QTest::newRow("below a half") << 10 << 12.0 << 3.0 << 43.0; // 43.33
}

void ClinicStatsTest::derivedTRoundsHalvesAwayFromZero()
{
    QFETCH(int, raw);
    QFETCH(double, mean);
    QFETCH(double, sd);
    QFETCH(double, t);
    QCOMPARE(derivedT(raw, mean, sd), t);
    // The same through a sample of that mean and SD (25 and 4: raw scores 21, 25, 29).
    if (mean == 25.0 && sd == 4.0) {
        QString refusal;
        // The minimum of 3 per sex is exactly met by three men and three women.
        const auto norms = deriveNorms(sampleOf({21, 25, 29}, {21, 25, 29}), 3, &refusal);
        QVERIFY2(norms, qPrintable(refusal));
        // Row index equals the raw score. All ten T columns match because both sexes and all five
        // factors share the same scores.
        QCOMPARE(norms->rows.at(raw), QStringList{QString::number(raw)} + QStringList(10, QString::number(qint64(t))));
    }
}

void ClinicStatsTest::deriveRefusals_data()
{
    QTest::addColumn<QList<int>>("men");
    QTest::addColumn<QList<int>>("women");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("refusal"); // empty: derived
    // Two women fall short of the minimum of 3, and the refusal names both counts.
    QTest::newRow("too few women") << QList<int>{21, 25, 29} << QList<int>{21, 25} << 3 << u"نمونه 3 مرد و 2 زن دارد"_s;
    // Three equal scores give SD 0, which would divide by zero in T.
    QTest::newRow("no spread among men") << QList<int>{24, 24, 24} << QList<int>{21, 25, 29} << 3
                                         << u"انحراف معيار روان نژندي (N) در مردان صفر است"_s;
    // The women's scores 24, 25 and 26 give mean 25 and SD 1, so raw 0 gets 50 + 10(-25) = -200.
    QTest::newRow("a T below -100") << QList<int>{21, 25, 29} << QList<int>{24, 25, 26} << 3
                                    << u"نمره T -200 براي نمره خام 0 در روان نژندي (N)، زنان"_s;
    // The men's scores 28, 30 and 32 give mean 30 and SD 2, so raw 0 gets 50 - 150 = -100 exactly.
    // The bound is inclusive.
    QTest::newRow("a T of -100 is taken") << QList<int>{28, 30, 32} << QList<int>{21, 25, 29} << 3 << QString();
}

void ClinicStatsTest::deriveRefusals()
{
    QFETCH(QList<int>, men);
    QFETCH(QList<int>, women);
    QFETCH(int, minimum);
    QFETCH(QString, refusal);
    QString why;
    const auto norms = deriveNorms(sampleOf(men, women), minimum, &why);
    QCOMPARE(!norms, !refusal.isEmpty());
    if (norms) {
        // Column 1 is the men's N column at raw 0, which holds the -100 of the accepted case.
        QCOMPARE(norms->rows.first().at(1), u"-100"_s);
        // The source text names the counts and gives the passed date in the Persian calendar.
        QCOMPARE(norms->source(u"X"_s, QDate(2024, 3, 25)), u"X — از 3 مرد و 3 زن اين مرکز، 1403/01/06"_s);
        return;
    }
    QVERIFY2(why.contains(refusal), qPrintable(why));
    // Every refusal ends with the same closing sentence, whatever its reason.
    QVERIFY(why.endsWith(u"جدول هنجار تغيير نکرد."_s));
}

void ClinicStatsTest::normsDeriveDryRunThenLoad()
{
    // The script's norms mode prints the full CSV, from a header through raw scores 0 to 48, with
    // CRLF line ends.
    const Run want = independent(u"norms"_s);
    QVERIFY2(want.status == 0, qPrintable(want.err));
    const QJsonObject stats = QJsonDocument::fromJson(cli({u"stats"_s, u"--json"_s}).out.toUtf8()).object();
    // The per-sex counts come from factor N, but every factor uses the same ok subjects.
    const int men = stats[u"factors"_s][u"N"_s][u"bySex"_s][kMen][u"n"_s].toInt();
    const int women = stats[u"factors"_s][u"N"_s][u"bySex"_s][kWomen][u"n"_s].toInt();
    const QString shown = cli({u"norms"_s, u"show"_s}).out;
    // Before anything is derived, the store holds the provisional table.
    QVERIFY(shown.startsWith(u"هنجار موقت: "_s));

    // Too few: refused with the counts, nothing changes.
    const Run few = cli({u"norms"_s, u"derive"_s, u"--source"_s, u"کلينيک"_s, u"--min"_s, u"1000"_s});
    // Too few subjects is a refusal with status 1, which is distinct from the status 2 of the
    // invalid invocations below.
    QCOMPARE(few.status, 1);
    QVERIFY2(few.err.contains(u"دست کم 1000 آزمودني از هر جنس لازم است؛ نمونه %1 مرد و %2 زن دارد"_s.arg(men).arg(women)),
             qPrintable(few.err));
    QCOMPARE(cli({u"norms"_s, u"derive"_s, u"--source"_s, u"کلينيک"_s, u"--min"_s, u"1"_s}).status, 2);
    QCOMPARE(cli({u"norms"_s, u"derive"_s, u"--source"_s, u" "_s}).status, 2);
    QCOMPARE(cli({u"norms"_s, u"show"_s, u"--group"_s, u"A"_s}).status, 2);
    QCOMPARE(cli({u"stats"_s, u"--from"_s, u"1403/13/1"_s}).status, 2);
    QCOMPARE(cli({u"stats"_s, m_folder.filePath(u"stats.txt"_s)}).status, 2);

    // A dry run writes the table as the norm export does and loads nothing.
    const QString source = u"کلينيک آرامش — از %1 مرد و %2 زن اين مرکز، %3"_s.arg(men).arg(women).arg(PersianDate(QDate::currentDate(), 0));
    const QString csv = m_folder.filePath(u"derived.csv"_s);
    const Run dry = cli({u"norms"_s, u"derive"_s, u"--source"_s, u"کلينيک آرامش"_s, u"--dry-run"_s, csv});
    QCOMPARE(dry.status, 0);
    QCOMPARE(dry.out, source + u'\n');
    // The CSV must match the script's output byte for byte, including the CRLF line ends.
    QCOMPARE(QString::fromUtf8(m_folder.read(u"derived.csv"_s)), want.out);
    // After the dry run, show prints the same text as before, so nothing was loaded.
    QCOMPARE(cli({u"norms"_s, u"show"_s}).out, shown);

    // Loaded: the source is shown, and scoring takes its T scores from the derived table.
    const Run load = cli({u"norms"_s, u"derive"_s, u"--source"_s, u"کلينيک آرامش"_s});
    QCOMPARE(load.status, 0);
    // Once loaded, show prints the source line followed by the same table the dry run wrote.
    QCOMPARE(cli({u"norms"_s, u"show"_s}).out, u"هنجار: "_s + source + u'\n' + want.out);
    const QJsonObject scored =
        QJsonDocument::fromJson(cli({u"score"_s, QString::number(m_okCode), u"--json"_s}).out.toUtf8()).object();
    QCOMPARE(scored[u"norms"_s].toString(), u"هنجار: "_s + source);
    const bool man = m_okSex == kMen;
    // Row raw + 1 skips the header. Column 5 is CM and column 10 is CF in the header's order.
    const QStringList row = want.out.split(u"\r\n"_s).at(scored[u"raw"_s][u"C"_s].toString().toInt() + 1).split(u',');
    QCOMPARE(scored[u"t"_s][u"C"_s].toString(), row.at(man ? 5 : 10));
}

// Opened from the settings panel by the navigator; the same sample, figures and derivation as
// velmar-cli, the confirmation naming the table replaced and its replacement.
void ClinicStatsTest::screenShowsAndDerivesAfterConfirmation()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    QJsonArray all;
    int okCode = 0;
    QString okSex;
    // The fixture's store gets its own copy of the generated sample, so this test does not depend
    // on m_folder.
    fillSubjects(f.store, &all, &okCode, &okSex);
    f.control<QPushButton>("Command9")->click();
    QStringList messages;
    // The lambda receives the modal that the CmdAmar click below opens, which must be the
    // statistics screen. drive.ran() confirms it was reached.
    const ModalStep drive(0, [&](QWidget *modal) {
        auto *screen = qobject_cast<ClinicStatisticsScreen *>(modal);
        QVERIFY(screen);
        const auto button = [screen](const char *name) { velmar::test::findControl<QPushButton>(screen, name)->click(); };
        // Group B is too small to derive from: refused, with the counts.
        velmar::test::findControl<QComboBox>(screen, "CmbGroup")->setCurrentIndex(2);
        button("CmdShow");
        QVERIFY(screen->report());
        button("CmdPrint");
        QCOMPARE(f.dialogs.shownPagedReports, QStringList{u"آمار و هنجار مرکز"_s});
        // Saved as PDF under its title; the next time proposed in the folder it went to.
        f.dialogs.fileNames << f.folder.filePath(u"stats"_s);
        button("CmdPdf");
        button("CmdPdf"); // cancelled
        QStringList proposed;
        for (const ScriptedDialogs::Shown &shown : std::as_const(f.dialogs.shown))
            if (shown.kind == ScriptedDialogs::Kind::SaveFile)
                proposed << shown.text;
        QCOMPARE(proposed.size(), 2);
        QCOMPARE(QFileInfo(proposed.at(0)).fileName(), u"آمار و هنجار مرکز.pdf"_s);
        // The second proposal keeps the title as the file name but moves to the folder the first
        // save went to.
        QCOMPARE(proposed.at(1), QDir(f.folder.path()).filePath(u"آمار و هنجار مرکز.pdf"_s));
        QVERIFY(QFile::exists(f.folder.filePath(u"stats.pdf"_s)));
        button("CmdDerive");
        // Each derive attempt's last dialog text is collected, and the three are checked after the
        // modal closes.
        messages << f.dialogs.last()->text;
        // All subjects: asked for the source, then whether to replace; Enter, the default, answers
        // No and changes nothing.
        velmar::test::findControl<QComboBox>(screen, "CmbGroup")->setCurrentIndex(0);
        f.dialogs.inputs << u"کلينيک آرامش"_s;
        button("CmdDerive");
        messages << f.dialogs.last()->text;
        // No answer is queued, so the YesNoSafe question takes its default, No.
        QCOMPARE(f.dialogs.last()->buttons, Dialogs::Buttons::YesNoSafe);
        // Because the answer was No, the provisional table stays in use.
        QCOMPARE(NormTable::load(f.store).source().provisional, true);
        f.dialogs.inputs << u"کلينيک آرامش"_s;
        f.dialogs.answers << Dialogs::Answer::Yes;
        button("CmdDerive");
        messages << f.dialogs.last()->text;
        screen->close();
    });
    f.control<QPushButton>("CmdAmar")->click();
    QVERIFY(drive.ran());
    QCOMPARE(messages.size(), 3);
    QVERIFY2(messages.at(0).contains(u"دست کم 100 آزمودني از هر جنس لازم است"_s), qPrintable(messages.at(0)));
    QVERIFY2(messages.at(1).contains(u"«هنجار موقت: جدول همراه برنامه»"_s), qPrintable(messages.at(1)));
    const NormSource source = NormTable::load(f.store).source();
    QVERIFY(!source.provisional);
    // The derived source ends in 1403/01/06, the date of the fixture's clock, which the norm list
    // test below also shows.
    QVERIFY2(source.text.startsWith(u"کلينيک آرامش — از "_s) && source.text.endsWith(u" اين مرکز، 1403/01/06"_s),
             qPrintable(source.text));
    QVERIFY(messages.at(1).contains(source.text)); // the question named the new source
    // The final message carries the new table's note, confirming that it was loaded.
    QVERIFY(messages.at(2).contains(source.note()));
}

// The right-to-left window draws each page as the PDF has it: the heading on the right, each
// legend's swatch beside its own sex. The period boxes start empty, saying they choose no period.
void ClinicStatsTest::screenShowsEachPageAsThePdfHasIt()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    QJsonArray all;
    int okCode = 0;
    QString okSex;
    fillSubjects(f.store, &all, &okCode, &okSex);
    // The screen is built directly rather than opened from the navigator, so its widgets can be
    // read without a modal step.
    ClinicStatisticsScreen screen(f.context, f.window);
    QCOMPARE(screen.layoutDirection(), Qt::RightToLeft);
    for (const char *box : {"TxtFrom", "TxtTo"}) {
        const auto *edit = velmar::test::findControl<QLineEdit>(&screen, box);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->placeholderText(), u"همه تاريخ ها"_s);
    }
    screen.show();
    velmar::test::findControl<QPushButton>(&screen, "CmdShow")->click();
    QWidget *view = velmar::test::findControl<QScrollArea>(&screen, "PageView")->widget();
    for (int page : {0, 1}) {
        velmar::test::findControl<QComboBox>(&screen, "CmbPage")->setCurrentIndex(page);
        // The grab is converted to RGB32 so the comparison with the painted image is not affected
        // by pixel format.
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage printed(shown.size(), QImage::Format_RGB32);
        printed.fill(Qt::white);
        QPainter painter(&printed);
        // The painter is scaled from the report's page units to the grabbed size, so paintPage
        // fills the same pixels the view shows.
        painter.scale(qreal(printed.width()) / ReportRenderer::kPageWidth, qreal(printed.height()) / ReportRenderer::kPageHeight);
        screen.report()->paintPage(painter, page);
        painter.end();
        // The comparison demands pixel equality, with no tolerance.
        QVERIFY2(shown == printed, qPrintable(u"page %1"_s.arg(page)));
    }
}

// The list of every norm table used, over the page; «استفاده از اين جدول» puts the chosen one in
// use after a question whose default keeps the table in use.
void ClinicStatsTest::screenListsNormTablesAndPutsOneInUse()
{
    MainWindowFixture f;
    QVERIFY(f.store.open());
    // This table's T is raw + 100 in every column, which keeps it distinct from any derived table.
    StoredNormTable own{u"کلينيک آرامش"_s, false, {}};
    for (int raw = 0; raw <= 48; ++raw)
        own.rows << (QStringList{QString::number(raw)} + QStringList(10, QString::number(raw + 100)));
    int number = 0;
    QString error;
    // putInUse records the table in the history and reports its number through the out parameter.
    QVERIFY(NormHistory::putInUse(f.store, own, f.clock.now(), &number, &error));
    ClinicStatisticsScreen screen(f.context, f.window);
    screen.show();
    auto *panel = velmar::test::findControl<QWidget>(&screen, "FrameNorms");
    QVERIFY(!panel->isVisible());
    velmar::test::findControl<QPushButton>(&screen, "CmdNorms")->click();
    QVERIFY(panel->isVisible());
    auto *list = velmar::test::findControl<QTableView>(&screen, "LstNorms");
    const auto row = [list](int r) {
        QStringList cells;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            cells << list->model()->index(r, c).data().toString();
        return cells;
    };
    QCOMPARE(list->model()->rowCount(), 2);
    // The shipped provisional table is number 1, with "-" for its date and an empty status.
    QCOMPARE(row(0), (QStringList{u"1"_s, u"هنجار موقت: جدول همراه برنامه"_s, u"-"_s, u"49"_s, QString()}));
    // The added table is number 2, dated by the fixture's clock and marked as in use. Both tables
    // have 49 rows, one for each raw score from 0 to 48.
    QCOMPARE(row(1), (QStringList{u"2"_s, u"هنجار: کلينيک آرامش"_s, u"1403/01/06 09:05"_s, u"49"_s, u"در حال استفاده"_s}));
    QCOMPARE(list->selectionModel()->selectedRows().value(0).row(), 1); // the one in use

    auto *use = velmar::test::findControl<QPushButton>(&screen, "CmdUseNorms");
    // Using the table already in use gives only a notice and asks no question.
    use->click();
    QCOMPARE(f.dialogs.last()->text, u"اين جدول هم اکنون در حال استفاده است."_s);
    list->setCurrentIndex(list->model()->index(0, 0)); // as a click on it
    // No answer is queued, so the YesNoSafe question defaults to No and the table in use stays
    // unchanged.
    use->click(); // Enter: No
    const ScriptedDialogs::Shown question = *f.dialogs.last();
    QCOMPARE(question.buttons, Dialogs::Buttons::YesNoSafe);
    // The question names both the table in use and the one chosen to replace it.
    QVERIFY2(question.text.contains(u"«هنجار: کلينيک آرامش»"_s) && question.text.contains(u"«هنجار موقت: جدول همراه برنامه»"_s),
             qPrintable(question.text));
    QVERIFY(!NormTable::load(f.store).source().provisional);
    f.dialogs.answers << Dialogs::Answer::Yes;
    use->click();
    // After Yes, the confirmation names the table now in use.
    QCOMPARE(f.dialogs.last()->text, Messages::normsReplaced(u"هنجار موقت: جدول همراه برنامه"_s));
    QVERIFY(NormTable::load(f.store).source().provisional);
    QCOMPARE(list->model()->rowCount(), 2);
    // The in-use mark moves to row 0 and the row count stays at 2, so putting a table back in use
    // adds no history row.
    QCOMPARE(row(0).last(), u"در حال استفاده"_s);
    QCOMPARE(row(1).last(), QString());
    velmar::test::findControl<QPushButton>(&screen, "CmdCloseNorms")->click();
    QVERIFY(!panel->isVisible());
}

VELMAR_GUI_TEST_MAIN(ClinicStatsTest)
#include "tst_clinicstats.moc"
