/*
 * Drives the command-line program against a fresh temporary data folder in each test. Each test
 * registers a subject with the fixture's arguments, stores an answer sheet with the answers
 * command, then runs score or interpret. The printed JSON or text is checked against the keying
 * tables. The store is then reopened through DataStore and RecordSet to confirm that what the
 * command printed was also written.
 */
#include "core/capture/KeyingTables.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "CliFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::cli;
using velmar::test::Run;
using velmar::test::subject;
using velmar::test::TestFolder;

// score and interpret.
class CliScoringTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scoreAsTheKeyingScreenDoes();
    void validityInTheJson();
    void interpretation();
};

void CliScoringTest::scoreAsTheKeyingScreenDoes()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    // A 60-character sheet answered 5 throughout, with a dash at index 2 and 0 at index 16; the
    // JSON must report items 3 and 17, so both marks count as unanswered.
    QString sheet = QString(60, u'5');
    sheet[2] = u'-';
    sheet[16] = u'0';
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, sheet}).status, 0);

    const Run run = cli(data + QStringList{u"score"_s, u"1"_s, u"--json"_s});
    QCOMPARE(run.status, 0);
    const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(result.value(u"code"_s).toString(), u"1"_s);
    QCOMPARE(result.value(u"unanswered"_s).toArray(), (QJsonArray{3, 17}));
    // Item 17 (E) and 3 (O) are empty and count the neutral 2; forward items count 4, reverse
    // items 0.
    const QJsonObject raw = result.value(u"raw"_s).toObject();
    // Rebuilds the raw sums: item n belongs to factor (n - 1) % 5, so items 1, 6, 11 go to N and
    // 2, 7, 12 go to E; item 17 gives 16 % 5 = 1, which is E.
    int expected[5] = {};
    for (int item = 1; item <= 60; ++item)
        expected[(item - 1) % 5] += item == 3 || item == 17 ? 2 : velmar::Keying::isReverseKeyed(item) ? 0 : 4;
    const char *letters[] = {"N", "E", "O", "A", "C"};
    for (int f = 0; f < 5; ++f)
        QCOMPARE(raw.value(QString::fromLatin1(letters[f])).toString(), QString::number(expected[f]));

    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet stored(store, u"IDE"_s);
    QCOMPARE(stored.get(u"N"_s), QString::number(expected[0])); // written as the screen writes it
    RecordSet norms(store, u"PPP"_s);
    // Looks up the norms row whose Code is the raw N sum; the t printed for N must equal that
    // row's NM column.
    norms.select(u"Code"_s, QString::number(expected[0]));
    QCOMPARE(result.value(u"t"_s).toObject().value(u"N"_s).toString(), norms.get(u"NM"_s));
    QVERIFY(result.value(u"description"_s).toString().startsWith(u"كد آزمودني: 1  -  نام و نام خانوادگي: علي کريمي"_s));

    // An empty code and code 9 (only code 1 exists) must both exit 1 with a message on standard
    // error.
    for (const QString &code : {QString(), u"9"_s}) {
        const Run refused = cli(data + QStringList{u"score"_s, code});
        QCOMPARE(refused.status, 1);
        QVERIFY(!refused.err.isEmpty());
    }
}

void CliScoringTest::validityInTheJson()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'2')}).status, 0); // one answer throughout
    // Parses standard output whatever the exit status; output that is not JSON becomes an empty
    // object, so the later checks fail on missing values.
    const auto scored = [&data](const QString &code) {
        return QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, code, u"--json"_s}).out.toUtf8()).object();
    };
    const QJsonObject one = scored(u"1"_s);
    const QJsonObject validity = one.value(u"validity"_s).toObject();
    QCOMPARE(validity.value(u"unanswered"_s).toInt(), 0);
    QCOMPARE(validity.value(u"unansweredByFactor"_s).toObject().value(u"N"_s).toInt(), 0);
    QCOMPARE(validity.value(u"agree"_s).toInt(), 0);
    // Answer 2 on all 60 items counts as 60 disagreements and one run of 60, and the flags must
    // come in this order.
    QCOMPARE(validity.value(u"disagree"_s).toInt(), 60);
    QCOMPARE(validity.value(u"longestRun"_s).toInt(), 60);
    QCOMPARE(validity.value(u"neutral"_s).toInt(), 0);
    QCOMPARE(validity.value(u"flags"_s).toArray(), (QJsonArray{u"naysaying"_s, u"longString"_s}));
    QCOMPARE(one.value(u"withheld"_s).toArray(), QJsonArray());
    // No answers at all: raw and t as always, every factor named as withheld.
    QCOMPARE(cli(data + subject(u"رضا"_s)).status, 0);
    // The second registration gets code 2 and has no sheet, yet raw and t still carry every
    // factor.
    const QJsonObject blank = scored(u"2"_s);
    QCOMPARE(blank.value(u"withheld"_s).toArray(), (QJsonArray{u"N"_s, u"E"_s, u"O"_s, u"A"_s, u"C"_s}));
    QCOMPARE(blank.value(u"raw"_s).toObject().value(u"C"_s).toString(), u"0"_s);
    QVERIFY(blank.value(u"t"_s).toObject().contains(u"C"_s));
}

void CliScoringTest::interpretation()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'5')}).status, 0);
    const Run built = cli(data + QStringList{u"interpret"_s, u"1"_s});
    QCOMPARE(built.status, 0);
    // A careless protocol's interpretation opens with its caveat; the saved text keeps it.
    QVERIFY2(built.out.startsWith(u"اين پاسخ نامه ممكن است معتبر نباشد؛ هشدار اعتبار پاسخ ها: موافقت بيش از اندازه، "
                                  u"پاسخ يکسان طولاني\r\n\r\nاز لحاظ عصبيت: \r\n"_s),
             qPrintable(built.out.left(200)));
    // Lines inside the text end in CRLF, but the command adds one bare LF after the whole text.
    QVERIFY(built.out.endsWith(u"\n"_s) && !built.out.endsWith(u"\r\n"_s)); // one LF after the text
    // The order matters: --saved is empty (just the LF) before any --save, --save prints the built
    // text, and only then does --saved return it unchanged.
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--saved"_s}).out, u"\n"_s); // nothing saved yet
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--save"_s}).out, built.out);
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--saved"_s}).out, built.out);
}

QTEST_GUILESS_MAIN(CliScoringTest)
#include "tst_cli_scoring.moc"
