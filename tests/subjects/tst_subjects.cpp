/*
 * Tests the Persian calendar conversions and date formats, the clock and registration-time texts,
 * the checks and storage of subject registrations, name lookup across letter forms, the
 * registration panel of the main window, and how the lookup grid reads rows. Store-level tests
 * each open a DataStore in a fresh TestFolder, seed the IDE table through storeCodes, call the
 * registration or lookup functions, and read the result back through RecordSet. Panel tests drive
 * the named controls of a MainWindowFixture and inspect the dialogs it scripts. CommitFault hooks
 * SQLite's commit on the subjects connection so that exactly one commit fails, either landing
 * anyway or rolled back.
 */
#include "base/ClockTexts.h"
#include "base/PersianCalendar.h"
#include "core/store/DatabaseFile.h"
#include "core/store/RecordSet.h"
#include "core/store/SqliteStatement.h"
#include "core/subjects/Registration.h"
#include "core/subjects/SubjectTableModel.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "TestSubjects.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

#include <sqlite3.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ScriptedDialogs;
using velmar::test::TestFolder;

namespace {

// Adds one IDE row per code and commits each row separately. A QVERIFY inside this void helper
// records the failure and returns from the helper only, so the calling test carries on after a
// failed commit.
void storeCodes(DataStore &store, const QStringList &codes)
{
    RecordSet subjects(store, u"IDE"_s);
    for (const QString &code : codes) {
        subjects.add();
        subjects.set(u"Code"_s, code);
        QVERIFY(subjects.commit());
    }
}

// Details that pass every check in checksInOrder, so each row there can break a single field. The
// date 1403/01/06 and the time 09:05:07 are the values the panel shows on opening in
// panelRegistersSubjectAndAnswersRow.
SubjectDetails complete()
{
    return {u"7"_s, u"مريم"_s, u"احمدي"_s, u"زن"_s, u"34"_s, u"متأهل"_s, u"کارشناسي"_s, u"B"_s, u"1403/01/06"_s, u"09:05:07"_s};
}

// Counts every row of the table through a fresh, unfiltered RecordSet.
int rowCount(DataStore &store, const QString &table)
{
    return RecordSet(store, table).count();
}

// The next commit on the subjects file fails. JournalRemoved: it lands all the same, and only its
// report fails, as when another connection takes the journal for its own just before; Refused:
// SQLite turns it into a rollback.
class CommitFault
{
public:
    enum Kind { JournalRemoved, Refused };
    // Takes the raw sqlite3 handle of the subjects connection and builds the path of its rollback
    // journal as the file path plus "-journal". The fault is active only while the object lives,
    // so tests put it in a block that closes before they read back.
    CommitFault(const DataStore &store, Kind kind)
        : m_handle(sqliteHandle(store.connection(StoreFile::Subjects)))
        , m_journal(store.filePath(StoreFile::Subjects) + u"-journal"_s)
        , m_kind(kind)
    {
        // Registers atCommit with this object as its argument, so the object must outlive every
        // commit made on that connection while the hook is installed.
        sqlite3_commit_hook(m_handle, &CommitFault::atCommit, this);
    }
    ~CommitFault() { sqlite3_commit_hook(m_handle, nullptr, nullptr); }

private:
    // SQLite calls this just before each commit on the connection, and a non-zero return turns
    // that commit into a rollback. std::exchange sets m_done and returns the previous value, so
    // only the first commit after installation is faulted and every later one goes ahead with a
    // return of 0.
    static int atCommit(void *self)
    {
        auto *fault = static_cast<CommitFault *>(self);
        if (std::exchange(fault->m_done, true))
            return 0;
        if (fault->m_kind == Refused)
            return 1;
        // For JournalRemoved, the journal is deleted out from under the commit. As the class
        // comment says, the data still lands and only the commit's report fails.
        QFile::remove(fault->m_journal);
        return 0;
    }

    sqlite3 *m_handle;
    QString m_journal;
    Kind m_kind;
    // Set by the first call to atCommit, which limits the fault to one commit.
    bool m_done = false;
};

// Fills the panel's boxes from the details. Text8 and Text9, the date and time boxes, keep what
// the panel put in them. For a non-editable combo box, setCurrentText selects an item only if one
// with that exact text exists.
void fillRegistrationPanel(MainWindowFixture &f, const SubjectDetails &d)
{
    f.control<QLineEdit>("Text11")->setText(d.code);
    f.control<QLineEdit>("Text6")->setText(d.firstName);
    f.control<QLineEdit>("Text4")->setText(d.lastName);
    f.control<QLineEdit>("Text5")->setText(d.age);
    f.control<QComboBox>("Combo1")->setCurrentText(d.maritalStatus);
    f.control<QComboBox>("Combo2")->setCurrentText(d.sex);
    f.control<QComboBox>("Combo3")->setCurrentText(d.group);
    f.control<QLineEdit>("Text7")->setText(d.education);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that suffix. The grouping covers calendar and texts first, then
// store-level registration and lookup, then the main-window panel, and last the lookup grid model.
class SubjectsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversions_data();
    void conversions();
    void persianToGregorianBothWays();
    void theFiveFormats_data();
    void theFiveFormats();
    void leapYears();
    void readsStoredDates_data();
    void readsStoredDates();
    void clockTexts();
    void registrationTimeWhateverTheLocale_data();
    void registrationTimeWhateverTheLocale();

    void codeProposal_data();
    void codeProposal();
    void checksInOrder_data();
    void checksInOrder();
    void registrationStoresRefusesOrFails_data();
    void registrationStoresRefusesOrFails();
    void registrationStoresListTexts();
    void failedCommitIsToldAsTheFileHasIt_data();
    void failedCommitIsToldAsTheFileHasIt();
    void foldedLookup_data();
    void foldedLookup();

    void panelRegistersSubjectAndAnswersRow();
    void failedCheckKeepsEverythingTyped();
    void failedWriteIsReportedAndWritesNothing();
    void panelSaysStoredWhenACommitReportsAFailureAfterLanding();
    void ageBoxTakesDigitsOnly();

    void lookupGridReadsRowsWhereverTheViewGoes();
};

// Each row is named by its Persian text. The pairs around 20 and 21 March test year boundaries,
// including leap Esfand 30: 1403/12/30 is 2025-03-20, and 1404/01/01 follows on the 21st.
// 1953-03-21 is 1332/01/01, the epoch used in leapYears.
void SubjectsTest::conversions_data()
{
    QTest::addColumn<QDate>("gregorian");
    QTest::addColumn<QString>("persian");
    const struct {
        int y, m, d;
        const char *persian;
    } rows[] = {
        {1953, 3, 21, "1332/01/01"},  {1979, 2, 11, "1357/11/22"}, {2020, 3, 19, "1398/12/29"},
        {2020, 3, 20, "1399/01/01"},  {2021, 3, 21, "1400/01/01"}, {2024, 3, 19, "1402/12/29"},
        {2024, 3, 20, "1403/01/01"},  {2024, 12, 25, "1403/10/05"}, {2025, 3, 20, "1403/12/30"},
        {2025, 3, 21, "1404/01/01"},  {2026, 3, 20, "1404/12/29"}, {2026, 3, 21, "1405/01/01"},
        {1953, 9, 22, "1332/06/31"},  // day of year 185
        {1953, 9, 23, "1332/07/01"},  // day of year 186
        {1953, 3, 20, "1331/12/29"},  // before the epoch: the same calendar run backwards
        {1900, 1, 1, "1278/10/11"},
    };
    for (const auto &row : rows)
        QTest::newRow(row.persian) << QDate(row.y, row.m, row.d) << QString::fromLatin1(row.persian);
}

void SubjectsTest::conversions()
{
    QFETCH(QDate, gregorian);
    QFETCH(QString, persian);
    // The one-argument PersianDate must give the zero-padded form 0 text, since the expected
    // strings match format 0 in theFiveFormats.
    QCOMPARE(PersianDate(gregorian), persian);
    // And back.
    const auto read = readPersianDate(persian);
    QVERIFY(read);
    QCOMPARE(gregorianDate(*read), gregorian);
}

// Every day from 1900 to 2100 back to itself; the 30th of Esfand only in leap years.
void SubjectsTest::persianToGregorianBothWays()
{
    // Walks every day from 1900 through 2100, roughly 73,000 days. DaysToPersian takes the day
    // offset from persianEpoch, which is negative for days before 1953. gregorianDate must map its
    // result back to the same day. QFAIL stops at the first mismatch and reports the day alongside
    // the Persian year, month and day it produced.
    const QDate first(1900, 1, 1);
    for (QDate day = first; day.year() <= 2100; day = day.addDays(1)) {
        const PersianYmd persian = DaysToPersian(persianEpoch().daysTo(day));
        if (gregorianDate(persian) != day)
            QFAIL(qPrintable(u"%1 -> %2/%3/%4"_s.arg(day.toString(Qt::ISODate)).arg(persian.year).arg(persian.month).arg(persian.day)));
    }
    // Impossible Persian dates give an invalid QDate: Esfand 30 in the common year 1402, day 31 of
    // month 7, where the second-half months have 30 days, and month 13.
    QCOMPARE(gregorianDate({1403, 12, 30}), QDate(2025, 3, 20));
    QVERIFY(!gregorianDate({1402, 12, 30}).isValid());
    QVERIFY(!gregorianDate({1403, 7, 31}).isValid());
    QVERIFY(!gregorianDate({1403, 13, 1}).isValid());
}

void SubjectsTest::theFiveFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    // 2024-03-25 is Monday 1403/01/06. Only format 0 zero-pads. Formats 2 and 4 use unpadded month
    // and day. Any format outside 0 to 4, such as 5 or -1, gives an empty string.
    QTest::newRow("0") << 0 << u"1403/01/06"_s;
    QTest::newRow("1") << 1 << u"6 فروردين 1403"_s;
    QTest::newRow("2") << 2 << u"دوشنبه 1403/1/6"_s;
    QTest::newRow("3") << 3 << u"دوشنبه 6 فروردين 1403"_s;
    QTest::newRow("4") << 4 << u"1403.1.6"_s;
    QTest::newRow("5") << 5 << QString();
    QTest::newRow("-1") << -1 << QString();
}

void SubjectsTest::theFiveFormats()
{
    QFETCH(int, format);
    QFETCH(QString, text);
    QCOMPARE(PersianDate(QDate(2024, 3, 25), format), text);
}

void SubjectsTest::leapYears()
{
    // IsPersianLeapYear takes the count of years since 1332, not the year itself, so 1333 is asked
    // as 1. The listed years are mostly four apart, with five-year gaps at 1370 to 1375 and 1403
    // to 1408.
    const QList<int> listed = {1333, 1337, 1342, 1346, 1350, 1354, 1358, 1362, 1366, 1370, 1375, 1379, 1383,
                               1387, 1391, 1395, 1399, 1403, 1408, 1412, 1416, 1420, 1424, 1428};
    QList<int> found;
    for (int year = 1332; year <= 1430; ++year)
        if (IsPersianLeapYear(year - 1332))
            found << year;
    QCOMPARE(found, listed);
    // Sunday's name is spelt with keheh; the epoch was a Saturday.
    QCOMPARE(PersianDate(QDate(2024, 3, 24), 2), u"يکشنبه 1403/1/5"_s);
    QCOMPARE(PersianDate(QDate(1953, 3, 21), 4), u"1332.1.1"_s);
}

void SubjectsTest::readsStoredDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // y-m-d, or empty when refused
    // readPersianDate accepts slashes with or without zero padding, Persian digits and surrounding
    // blanks. It refuses dots, month names, impossible days and empty text. Expected values are
    // written as unpadded y-m-d, and an empty value means refused.
    QTest::newRow("as stored") << u"1403/01/06"_s << u"1403-1-6"_s;
    QTest::newRow("short") << u"1403/1/6"_s << u"1403-1-6"_s;
    QTest::newRow("persian digits, blanks") << u" ۱۴۰۳/۱۲/۳۰ "_s << u"1403-12-30"_s;
    QTest::newRow("31 in the first half") << u"1403/6/31"_s << u"1403-6-31"_s;
    QTest::newRow("31 in the second half") << u"1403/7/31"_s << QString();
    QTest::newRow("month 13") << u"1403/13/1"_s << QString();
    QTest::newRow("day 0") << u"1403/1/0"_s << QString();
    QTest::newRow("dots") << u"1403.1.6"_s << QString();
    QTest::newRow("words") << u"6 فروردين 1403"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void SubjectsTest::readsStoredDates()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    const auto date = readPersianDate(text);
    // arg inserts the numbers without padding, so a read of 1403/01/06 compares as 1403-1-6. A
    // refusal compares as an empty QString.
    QCOMPARE(date ? u"%1-%2-%3"_s.arg(date->year).arg(date->month).arg(date->day) : QString(), read);
    // Compared by year, month and day, not as text.
    QVERIFY((PersianYmd{1403, 2, 1} > PersianYmd{1403, 1, 31}));
}

void SubjectsTest::clockTexts()
{
    // The hour is unpadded, minutes take two digits, the separator is a dot, and seconds are
    // dropped without rounding: 14:30:59 gives 14.30.
    QCOMPARE(backupClockText(QTime(9, 5)), u"9.05"_s);
    QCOMPARE(backupClockText(QTime(0, 0)), u"0.00"_s);
    QCOMPARE(backupClockText(QTime(14, 30, 59)), u"14.30"_s);
}

void SubjectsTest::registrationTimeWhateverTheLocale_data()
{
    // The locale's own layout and AM/PM word; ASCII digits; no zone, no brackets left behind.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("fa_IR, zone in brackets") << u"fa_IR"_s << QTime(3, 28, 58) << u"3:28:58"_s;
    QTest::newRow("fa_IR, evening") << u"fa_IR"_s << QTime(21, 5, 7) << u"21:05:07"_s;
    // en_US keeps its 12-hour layout with PM, while de_DE zero-pads the hour. Every expected text
    // uses ASCII digits, even for ar_EG and bn_BD.
    QTest::newRow("en_US") << u"en_US"_s << QTime(21, 5, 7) << u"9:05:07 PM"_s;
    QTest::newRow("de_DE") << u"de_DE"_s << QTime(9, 5, 7) << u"09:05:07"_s;
    QTest::newRow("ar_EG, Arabic-Indic digits") << u"ar_EG"_s << QTime(9, 5, 7) << u"9:05:07 ص"_s;
    QTest::newRow("zh_CN, zone first") << u"zh_CN"_s << QTime(21, 5, 7) << u"21:05:07"_s;
    QTest::newRow("sq_AL, zone after a comma") << u"sq_AL"_s << QTime(21, 5, 7) << u"9:05:07 E PASDITES"_s;
    QTest::newRow("fr_CA, quoted letters") << u"fr_CA"_s << QTime(21, 5, 7) << u"21 h 05 min 07 s"_s;
    QTest::newRow("bn_BD, Bengali digits") << u"bn_BD"_s << QTime(21, 5, 7) << u"9:05:07 PM"_s;
}

void SubjectsTest::registrationTimeWhateverTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(registrationTimeText(time, QLocale(locale)), text);
}

void SubjectsTest::codeProposal_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("proposal");
    // The proposal is one more than the largest numeric code, whatever the stored order: 1,3,2
    // gives 4, and 1,2,3,5 gives 6 rather than filling the gap. Non-numeric codes such as A7 are
    // skipped. 2.5 gives 3.5, and 999999 stays in plain digits as 1000000. An empty table proposes
    // nothing here, yet registerSubject still stores code 1 on an empty table in
    // registrationStoresRefusesOrFails.
    QTest::newRow("empty table") << QStringList{} << QString();
    QTest::newRow("1 2 3 5") << QStringList{u"1"_s, u"2"_s, u"3"_s, u"5"_s} << u"6"_s;
    QTest::newRow("stored order 1 3 2") << QStringList{u"1"_s, u"3"_s, u"2"_s} << u"4"_s;
    QTest::newRow("A7") << QStringList{u"A7"_s} << u"1"_s;
    QTest::newRow("A7 after 1") << QStringList{u"1"_s, u"A7"_s} << u"2"_s;
    QTest::newRow("decimal") << QStringList{u"2.5"_s} << u"3.5"_s;
    QTest::newRow("millions stay digits") << QStringList{u"999999"_s} << u"1000000"_s;
}

void SubjectsTest::codeProposal()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, proposal);
    // Each row gets its own folder and store, so codes stored by one row never reach another.
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    storeCodes(store, stored);
    RecordSet lookup(store, u"IDE"_s);
    QCOMPARE(ProposeNextCode(lookup), proposal);
}

void SubjectsTest::checksInOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // Each row breaks one field of complete(), or several joined with '+', and expects the first
    // message checkRegistration gives, or none. The age+marital row shows age is checked before
    // marital status. The taken-code rows compare the trimmed code against the stored 5. The
    // quoted code passes as an ordinary code that is not taken.
    QTest::newRow("code") << u"code"_s << QString() << u"کد آزمودني را وارد کنيد"_s;
    QTest::newRow("first name") << u"first"_s << QString() << u"نام آزمودني را وارد کنيد"_s;
    QTest::newRow("last name") << u"last"_s << QString() << u"نام خانوادگي آزمودني را وارد کنيد"_s;
    QTest::newRow("sex") << u"sex"_s << QString() << u"جنسيت آزمودني را مشخص کنيد"_s;
    QTest::newRow("sex not listed") << u"sex"_s << u"M"_s << u"جنسيت آزمودني را مشخص کنيد"_s;
    QTest::newRow("age") << u"age"_s << QString() << u"سن آزمودني را وارد کنيد"_s;
    QTest::newRow("age and marital") << u"age+marital"_s << QString() << u"سن آزمودني را وارد کنيد"_s;
    QTest::newRow("age letters") << u"age"_s << u"x1"_s << u"شما بايد عدد وارد كنيد"_s;
    QTest::newRow("age three digits") << u"age"_s << u"100"_s << u"سن آزمودني حداکثر دو رقم است"_s;
    QTest::newRow("marital") << u"marital"_s << QString() << u"وضعيت تاهل آزمودني را مشخص کنيد"_s;
    QTest::newRow("group") << u"group"_s << QString() << u"گروه را مشخص کنيد"_s;
    QTest::newRow("group lower case") << u"group"_s << u"b"_s << u"گروه را مشخص کنيد"_s;
    QTest::newRow("education") << u"education"_s << QString() << u"ميزان تحصيلات آزمودني را وارد کنيد"_s;
    QTest::newRow("taken code") << u"code"_s << u"5"_s << u"فردديگري با اين کد ثبت شده"_s;
    QTest::newRow("blanks pass") << u"first"_s << u"  "_s << QString();
    QTest::newRow("code of blanks") << u"code"_s << u"  "_s << u"کد آزمودني را وارد کنيد"_s;
    QTest::newRow("taken code with blanks") << u"code"_s << u" 5 "_s << u"فردديگري با اين کد ثبت شده"_s;
    QTest::newRow("code with quote") << u"code"_s << u"5' OR '1'='1"_s << QString();
    // Lengths: every export format holds a registration whole.
    QTest::newRow("code of 20") << u"code"_s << QString(20, u'9') << QString();
    QTest::newRow("code of 21") << u"code"_s << QString(21, u'9') << u"کد آزمودني حداکثر 20 نويسه است"_s;
    QTest::newRow("first name of 100") << u"first"_s << QString(100, u'م') << QString();
    QTest::newRow("first name of 101") << u"first"_s << QString(101, u'م') << u"نام آزمودني حداکثر 100 نويسه است"_s;
    QTest::newRow("last name of 101") << u"last"_s << QString(101, u'م') << u"نام خانوادگي آزمودني حداکثر 100 نويسه است"_s;
    QTest::newRow("education of 101") << u"education"_s << QString(101, u'م')
                                      << u"ميزان تحصيلات آزمودني حداکثر 100 نويسه است"_s;
    // Persian keyboard letters choose the lists' Arabic-letter texts.
    QTest::newRow("marital with Persian yeh") << u"marital"_s << u"بیوه"_s << QString();
    QTest::newRow("marital without hamza, with tatweel") << u"marital"_s << u"متاهـل"_s << QString();
    QTest::newRow("marital of another list") << u"marital"_s << u"بيو"_s << u"وضعيت تاهل آزمودني را مشخص کنيد"_s;
    // The date: form 0, a day of the Persian calendar.
    QTest::newRow("date in Persian digits") << u"date"_s << u"۱۴۰۳/۰۱/۰۶"_s << QString();
    QTest::newRow("date, last day of a leap year") << u"date"_s << u"1403/12/30"_s << QString();
    // The date must be a real Persian day in zero-padded form 0. 1403/1/6 is refused here even
    // though readPersianDate accepts it.
    QTest::newRow("date, day 30 of a common year") << u"date"_s << u"1402/12/30"_s << u"تاريخ نادرست است"_s;
    QTest::newRow("date, month 13") << u"date"_s << u"1403/13/01"_s << u"تاريخ نادرست است"_s;
    QTest::newRow("date, day 32") << u"date"_s << u"1403/01/32"_s << u"تاريخ نادرست است"_s;
    QTest::newRow("date not in form 0") << u"date"_s << u"1403/1/6"_s << u"تاريخ نادرست است"_s;
    QTest::newRow("date a word") << u"date"_s << u"foo"_s << u"تاريخ نادرست است"_s;
    QTest::newRow("date empty") << u"date"_s << QString() << u"تاريخ نادرست است"_s;
}

void SubjectsTest::checksInOrder()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    storeCodes(store, {u"5"_s});
    SubjectDetails details = complete();
    // Maps each row's field name to the member it overwrites. fields.value returns nullptr for a
    // name that is not a key, so every name in the data table must appear here.
    const QHash<QString, QString *> fields = {
        {u"code"_s, &details.code},   {u"first"_s, &details.firstName},   {u"last"_s, &details.lastName},
        {u"sex"_s, &details.sex},     {u"age"_s, &details.age},           {u"marital"_s, &details.maritalStatus},
        {u"group"_s, &details.group}, {u"education"_s, &details.education}, {u"date"_s, &details.date},
    };
    // Splitting on '+' lets one row set several fields to the same value.
    for (const QString &name : field.split(u'+'))
        *fields.value(name) = value;
    // The lookup over IDE is what the taken-code check reads, and it holds the seeded code 5.
    RecordSet lookup(store, u"IDE"_s);
    const auto problem = checkRegistration(details, lookup);
    QCOMPARE(problem ? problem->message : QString(), message);
}

void SubjectsTest::registrationStoresRefusesOrFails_data()
{
    using Status = RegistrationResult::Status;
    // An empty typed code selects CodeSource::ProposeNext. failWrites arms a write failure on the
    // Answer table of the subjects file. outcome holds the stored code, the refusal message, or
    // text the error must contain.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("typed"); // empty: the code is proposed
    QTest::addColumn<bool>("failWrites");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome"); // the code stored, the message or a part of the error
    // The typed code has blanks on both sides and Persian digits, and must be stored trimmed with
    // ASCII digits.
    QTest::newRow("typed code trimmed, digits as ascii") << QStringList{} << u" ۱۲ "_s << false << int(Status::Stored) << u"12"_s;
    QTest::newRow("proposed") << QStringList{u"1"_s, u"3"_s, u"2"_s} << QString() << false << int(Status::Stored) << u"4"_s;
    QTest::newRow("proposed first") << QStringList{} << QString() << false << int(Status::Stored) << u"1"_s;
    QTest::newRow("taken") << QStringList{u"12"_s} << u"12"_s << false << int(Status::Refused)
                           << u"فردديگري با اين کد ثبت شده"_s;
    QTest::newRow("taken once trimmed") << QStringList{u"12"_s} << u"12 "_s << false << int(Status::Refused)
                                        << u"فردديگري با اين کد ثبت شده"_s;
    QTest::newRow("code of blanks") << QStringList{} << u"  "_s << false << int(Status::Refused)
                                    << u"کد آزمودني را وارد کنيد"_s;
    // The error of a failed write is expected to contain "disk full".
    QTest::newRow("failed write") << QStringList{} << u"5"_s << true << int(Status::Failed) << u"disk full"_s;
}

void SubjectsTest::registrationStoresRefusesOrFails()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, typed);
    QFETCH(bool, failWrites);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    storeCodes(store, stored);
    if (failWrites)
        velmar::test::failWritesTo(store, StoreFile::Subjects, u"Answer"_s);
    SubjectDetails details = complete();
    details.code = typed;
    const RegistrationResult result =
        registerSubject(store, details, typed.isEmpty() ? CodeSource::ProposeNext : CodeSource::Typed);

    QCOMPARE(int(result.status), status);
    // A problem is present exactly when the registration is refused, and never alongside Stored or
    // Failed.
    QCOMPARE(result.problem.has_value(), status == int(RegistrationResult::Status::Refused));
    switch (result.status) {
    // On success, the last IDE row and the single Answer row both carry the code. The return skips
    // the nothing-written checks at the end.
    case RegistrationResult::Status::Stored: {
        QCOMPARE(result.code, outcome);
        // One code in both rows, so the subject and its answers are found, and deleted, together.
        RecordSet subjects(store, u"IDE"_s);
        QVERIFY(subjects.moveLast());
        QCOMPARE(subjects.get(u"Code"_s), outcome);
        RecordSet answers(store, u"Answer"_s);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.get(u"Code"_s), outcome);
        return;
    }
    case RegistrationResult::Status::Refused:
        QCOMPARE(result.problem->message, outcome);
        break;
    case RegistrationResult::Status::Failed:
    // Unconfirmed shares the error-text check, though no row here expects it.
    case RegistrationResult::Status::Unconfirmed:
        QVERIFY2(result.error.contains(outcome), qPrintable(result.error));
        break;
    }
    // After a refusal or a failure, IDE holds only the seeded rows and Answer is empty. A failed
    // write to Answer therefore leaves no IDE row behind either.
    QCOMPARE(rowCount(store, u"IDE"_s), int(stored.size())); // nothing written
    QCOMPARE(rowCount(store, u"Answer"_s), 0);
}

void SubjectsTest::failedCommitIsToldAsTheFileHasIt_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("landed");
    QTest::newRow("landed, its report failed") << int(CommitFault::JournalRemoved) << true;
    QTest::newRow("rolled back") << int(CommitFault::Refused) << false;
}

// A commit that reports a failure is followed by a read: the registration is what the file holds.
void SubjectsTest::failedCommitIsToldAsTheFileHasIt()
{
    QFETCH(int, fault);
    QFETCH(bool, landed);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    // The result is declared outside the block so it survives the CommitFault, whose destructor
    // removes the hook before the checks and before the second registration.
    RegistrationResult result;
    {
        CommitFault failing(store, CommitFault::Kind(fault));
        result = registerSubject(store, complete(), CodeSource::ProposeNext);
    }
    // With JournalRemoved the row lands and the status is Stored, while with Refused it rolls back
    // and the status is Failed. Either way the code is 1, proposed for an empty table, and the
    // error text is set.
    QCOMPARE(result.status, landed ? RegistrationResult::Status::Stored : RegistrationResult::Status::Failed);
    QCOMPARE(result.code, u"1"_s);
    QVERIFY(!result.error.isEmpty()); // what the commit said, told in either case
    QCOMPARE(rowCount(store, u"IDE"_s), landed ? 1 : 0);
    QCOMPARE(rowCount(store, u"Answer"_s), landed ? 1 : 0);
    // No journal file is left next to the subjects file in either case.
    QVERIFY(!QFile::exists(store.filePath(StoreFile::Subjects) + u"-journal"_s));
    QVERIFY(registerSubject(store, complete(), CodeSource::ProposeNext).stored()); // the connection goes on
}

// A list value typed with other letter forms is stored as the list's own text; free texts as
// typed.
void SubjectsTest::registrationStoresListTexts()
{
    // registerSubject is called here without a code source. complete() supplies code 7. The
    // marital status is stored with the list's own letters, while the free-text first name keeps
    // its Persian yeh, and the date typed in Persian digits is stored with ASCII digits.
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    SubjectDetails details = complete();
    details.maritalStatus = u"بیوه"_s;                // Persian yeh
    details.firstName = u"علی"_s;                     // Persian yeh, kept
    details.date = u"۱۴۰۳/۰۱/۰۶"_s;
    QVERIFY(registerSubject(store, details).stored());
    RecordSet subjects(store, u"IDE"_s);
    QCOMPARE(subjects.get(u"Taahol"_s), u"بيوه"_s); // the list's Arabic yeh
    QCOMPARE(subjects.get(u"FName"_s), u"علی"_s);
    QCOMPARE(subjects.get(u"Date"_s), u"1403/01/06"_s);
}

void SubjectsTest::foldedLookup_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    // Each matching pair differs only in letter forms, a zero-width non-joiner or a tatweel. The
    // last two rows must not match: one is a different name, and the quote is treated as plain
    // text.
    QTest::newRow("Arabic yeh stored, Persian typed") << u"علي"_s << u"علی"_s << true;
    QTest::newRow("Persian yeh stored, Arabic typed") << u"علی"_s << u"علي"_s << true;
    QTest::newRow("alef maksura") << u"مصطفى"_s << u"مصطفی"_s << true;
    QTest::newRow("Arabic kaf") << u"كريمي"_s << u"کریمی"_s << true;
    QTest::newRow("alef with hamza") << u"أحمد"_s << u"احمد"_s << true;
    QTest::newRow("zero-width non-joiner") << u"می‌نا"_s << u"مینا"_s << true;
    QTest::newRow("tatweel") << u"مـريم"_s << u"مريم"_s << true;
    QTest::newRow("another name") << u"علي"_s << u"على‌رضا"_s << false;
    QTest::newRow("a quote stays a value") << u"علي"_s << u"' OR '1'='1"_s << false;
}

// Names are found whatever letter forms were typed or stored; what is stored stays as it was.
void SubjectsTest::foldedLookup()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    SubjectDetails details = complete();
    details.firstName = stored;
    QVERIFY(registerSubject(store, details).stored());
    RecordSet subjects(store, u"IDE"_s);
    // selectFolded matches after folding both the stored and the typed text, while get returns the
    // name exactly as it was stored.
    subjects.selectFolded(u"FName"_s, typed);
    QCOMPARE(subjects.count(), found ? 1 : 0);
    if (found)
        QCOMPARE(subjects.get(u"FName"_s), stored);
}

void SubjectsTest::panelRegistersSubjectAndAnswersRow()
{
    // Command1 opens Frame10 and disables itself. The code is proposed as 4 from the stored 1, 3
    // and 2. The date and time boxes are filled in on opening, and the time box is read-only.
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    storeCodes(f.store, {u"1"_s, u"3"_s, u"2"_s});

    auto *registerButton = f.control<QPushButton>("Command1");
    registerButton->click();
    QVERIFY(f.control("Frame10")->isVisible());
    QVERIFY(!registerButton->isEnabled());
    QCOMPARE(f.control<QLineEdit>("Text11")->text(), u"4"_s);
    QCOMPARE(f.control<QLineEdit>("Text8")->text(), u"1403/01/06"_s);
    // Compared through registrationTimeText with the default locale, so the check holds whatever
    // locale the machine uses.
    QCOMPARE(f.control<QLineEdit>("Text9")->text(), registrationTimeText(QTime(9, 5, 7)));
    QVERIFY(f.control<QLineEdit>("Text9")->isReadOnly());

    f.control<QLineEdit>("Text11")->setText(u" ۱۲"_s); // Persian digits, a blank before
    f.control<QLineEdit>("Text6")->setText(u"مريم"_s);
    f.control<QLineEdit>("Text4")->setText(u"احمدي"_s);
    f.control<QLineEdit>("Text5")->setText(u"34"_s);
    f.control<QComboBox>("Combo1")->setCurrentText(u"متأهل"_s);
    f.control<QComboBox>("Combo2")->setCurrentText(u"زن"_s);
    f.control<QComboBox>("Combo3")->setCurrentText(u"B"_s);
    f.control<QLineEdit>("Text7")->setText(u"کارشناسي"_s);
    // Command8 saves the panel.
    f.control<QPushButton>("Command8")->click();

    // Success is shown in an auto-closing dialog. The panel then hides, Command1 is enabled again,
    // and closing the window no longer asks.
    QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::AutoClosing);
    QCOMPARE(f.dialogs.last()->text, u"ذخيره شد"_s);
    QVERIFY(f.control("Frame10")->isHidden());
    QVERIFY(registerButton->isEnabled());
    QCOMPARE(f.window->onClose(), MainWindow::OnClose::CloseQuietly);

    // The code as it stands for, ASCII digits and trimmed, in both rows: the subject and its
    // answers share one code.
    RecordSet subjects(f.store, u"IDE"_s);
    // The code typed as " ۱۲" is found as "12".
    subjects.select(u"Code"_s, u"12"_s);
    QCOMPARE(subjects.count(), 1);
    const QList<QPair<QString, QString>> stored = {
        {u"FName"_s, u"مريم"_s}, {u"LName"_s, u"احمدي"_s}, {u"Sen"_s, u"34"_s}, {u"Jens"_s, u"زن"_s},
        {u"Taahol"_s, u"متأهل"_s}, {u"Tahsil"_s, u"کارشناسي"_s}, {u"Group"_s, u"B"_s}, {u"Date"_s, u"1403/01/06"_s},
    };
    for (const auto &[field, value] : stored)
        QCOMPARE(subjects.get(field), value);
    RecordSet answers(f.store, u"Answer"_s);
    answers.select(u"Code"_s, u"12"_s);
    QCOMPARE(answers.count(), 1);
    // The answer row has columns named "1" to "60", and each must be empty after registration.
    for (int item = 1; item <= 60; ++item)
        QCOMPARE(answers.get(QString::number(item)), QString());

    // The lists keep the previous choice for the next registration.
    registerButton->click();
    QCOMPARE(f.control<QComboBox>("Combo2")->currentText(), u"زن"_s);
    QCOMPARE(f.control<QLineEdit>("Text11")->text(), u"13"_s);
    QCOMPARE(f.control<QLineEdit>("Text6")->text(), QString());
}

void SubjectsTest::failedCheckKeepsEverythingTyped()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    // The window is activated so that focus can move to the offending box; QTRY_COMPARE then waits
    // for the focus change to go through the event loop.
    f.window->activateWindow();
    f.control<QPushButton>("Command1")->click();
    f.control<QLineEdit>("Text11")->setText(u"1"_s);
    f.control<QLineEdit>("Text6")->setText(u"علي"_s);
    f.control<QLineEdit>("Text4")->setText(u"رضايي"_s);
    f.control<QPushButton>("Command8")->click();

    // Code and both names are filled, so sex is the first check that fails. The panel stays open,
    // Text6 keeps its text, and focus goes to Combo2.
    QCOMPARE(f.dialogs.last()->text, u"جنسيت آزمودني را مشخص کنيد"_s);
    QCOMPARE(f.dialogs.last()->title, u"پيام"_s);
    QVERIFY(f.control("Frame10")->isVisible());
    QCOMPARE(f.control<QLineEdit>("Text6")->text(), u"علي"_s);
    QTRY_COMPARE(QApplication::focusWidget(), f.control("Combo2"));

    // The date box is checked too, last.
    f.control<QComboBox>("Combo2")->setCurrentText(u"زن"_s);
    f.control<QLineEdit>("Text5")->setText(u"34"_s);
    f.control<QComboBox>("Combo1")->setCurrentText(u"مجرد"_s);
    f.control<QComboBox>("Combo3")->setCurrentText(u"A"_s);
    f.control<QLineEdit>("Text7")->setText(u"ديپلم"_s);
    // Every box before the date now passes, so month 13 in Text8 is the failure reported, and
    // focus goes to Text8.
    f.control<QLineEdit>("Text8")->setText(u"1403/13/01"_s);
    f.control<QPushButton>("Command8")->click();
    QCOMPARE(f.dialogs.last()->text, u"تاريخ نادرست است"_s);
    QTRY_COMPARE(QApplication::focusWidget(), f.control("Text8"));
    // Text6 has a maximum length of 100, the same limit checkRegistration enforces for first
    // names.
    QCOMPARE(f.control<QLineEdit>("Text6")->maxLength(), 100);

    // Command10 closes the panel without saving, and both tables stay empty.
    f.control<QPushButton>("Command10")->click(); // cancel
    QVERIFY(f.control("Frame10")->isHidden());
    QVERIFY(f.control<QPushButton>("Command1")->isEnabled());
    QCOMPARE(rowCount(f.store, u"IDE"_s), 0);
    QCOMPARE(rowCount(f.store, u"Answer"_s), 0);
}

void SubjectsTest::failedWriteIsReportedAndWritesNothing()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    // Writes to Answer are failed before the panel opens, so the save in this test cannot land.
    velmar::test::failWritesTo(f.store, StoreFile::Subjects, u"Answer"_s);

    f.control<QPushButton>("Command1")->click();
    const SubjectDetails d = complete();
    f.control<QLineEdit>("Text11")->setText(d.code);
    f.control<QLineEdit>("Text6")->setText(d.firstName);
    f.control<QLineEdit>("Text4")->setText(d.lastName);
    f.control<QLineEdit>("Text5")->setText(d.age);
    f.control<QComboBox>("Combo1")->setCurrentText(d.maritalStatus);
    f.control<QComboBox>("Combo2")->setCurrentText(d.sex);
    f.control<QComboBox>("Combo3")->setCurrentText(d.group);
    f.control<QLineEdit>("Text7")->setText(d.education);
    f.control<QPushButton>("Command8")->click();

    // The failure is shown with the error title and a Critical icon, and no dialog ever shows the
    // success text. Both tables stay empty, the panel stays open with what was typed, and closing
    // the window asks before leaving, unlike CloseQuietly after a successful save.
    QCOMPARE(f.dialogs.last()->title, u"خطا"_s);
    QCOMPARE(f.dialogs.last()->icon, Dialogs::Icon::Critical);
    for (const ScriptedDialogs::Shown &shown : f.dialogs.shown)
        QVERIFY(shown.text != u"ذخيره شد"_s);
    QCOMPARE(rowCount(f.store, u"IDE"_s), 0);
    QCOMPARE(rowCount(f.store, u"Answer"_s), 0);
    QVERIFY(f.control("Frame10")->isVisible());
    QCOMPARE(f.control<QLineEdit>("Text6")->text(), d.firstName);
    QCOMPARE(f.window->onClose(), MainWindow::OnClose::AskToLeave);
}

void SubjectsTest::panelSaysStoredWhenACommitReportsAFailureAfterLanding()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    f.control<QPushButton>("Command1")->click();
    fillRegistrationPanel(f, complete());
    {
        // The fault covers only the click on Command8, so the journal is removed during the save
        // commit itself.
        CommitFault failing(f.store, CommitFault::JournalRemoved);
        f.control<QPushButton>("Command8")->click();
    }

    // The row lands, so the panel shows a warning that begins with the message naming code 7, and
    // never the not-saved text. The panel closes as after a normal save.
    QCOMPARE(rowCount(f.store, u"IDE"_s), 1);
    QCOMPARE(f.dialogs.last()->title, u"توجه"_s);
    QCOMPARE(f.dialogs.last()->icon, Dialogs::Icon::Warning);
    QVERIFY2(f.dialogs.last()->text.startsWith(u"آزمودني با کد 7 ثبت شد ولي "_s), qPrintable(f.dialogs.last()->text));
    for (const ScriptedDialogs::Shown &shown : f.dialogs.shown)
        QVERIFY(!shown.text.contains(u"ذخيره نشد"_s));
    QVERIFY(f.control("Frame10")->isHidden()); // registered: saving again would meet the code as taken
    QCOMPARE(f.window->onClose(), MainWindow::OnClose::CloseQuietly);
}

void SubjectsTest::ageBoxTakesDigitsOnly()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    f.control<QPushButton>("Command1")->click();
    auto *age = f.control<QLineEdit>("Text5");
    // After 3, the letter A is refused with the digits-only message. Of the following 45, only the
    // 4 fits the two-character limit, leaving 34. Backspace leaves 3, and Return shows no further
    // dialog, so exactly one dialog has been shown.
    QTest::keyClicks(age, u"3"_s);
    QTest::keyClick(age, Qt::Key_A, Qt::NoModifier);
    QCOMPARE(f.dialogs.last()->text, u"شما بايد عدد وارد كنيد"_s);
    QTest::keyClicks(age, u"45"_s);
    QCOMPARE(age->text(), u"34"_s); // two characters at most
    QTest::keyClick(age, Qt::Key_Backspace);
    QTest::keyClick(age, Qt::Key_Return);
    QCOMPARE(age->text(), u"3"_s);
    QCOMPARE(f.dialogs.shown.size(), 1);

    // A Persian keyboard's digits (and Arabic-Indic ones) are the digits they stand for.
    age->clear();
    // A Persian three and an Arabic-Indic four are typed in, and must appear as ASCII 34 with no
    // dialog.
    velmar::test::typeText(age, u"۳\u0664"_s);
    QCOMPARE(age->text(), u"34"_s);
    QCOMPARE(f.dialogs.shown.size(), 1);
}

// The lookup grid reads its rows a block at a time, from the nearest known place: whatever order
// the view asks in (the end, the start, back up, far jumps over more blocks than it keeps), each
// row is the one stored there, with or without a selection.
void SubjectsTest::lookupGridReadsRowsWhereverTheViewGoes()
{
    // The store is given 12,000 rows in one transaction. Names repeat every 300 rows, and the
    // group letter cycles through A to G by i % 7.
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    QSqlDatabase db = store.connection(StoreFile::Subjects);
    {
        Transaction transaction(db);
        QSqlQuery insert(db);
        insert.prepare(u"INSERT INTO IDE (Code, FName, LName, \"Group\") VALUES (?, ?, ?, ?)"_s);
        for (int i = 1; i <= 12000; ++i) {
            insert.addBindValue(QString::number(i));
            insert.addBindValue(u"نام%1"_s.arg(i % 300));
            insert.addBindValue(u"خانواده%1"_s.arg(i));
            insert.addBindValue(QString(QChar(u'A' + i % 7)));
            QVERIFY(insert.exec());
        }
        QVERIFY(transaction.commit());
    }
    // Deleting every rowid divisible by 11 removes 1,090 rows, leaving 10,910 with gaps in the
    // rowids.
    QVERIFY(QSqlQuery(db).exec(u"DELETE FROM IDE WHERE rowid % 11 = 0"_s)); // rowids with gaps

    // The first pass selects with an empty group value and the second with lower-case b. In each
    // pass, whatever the RecordSet holds is the reference the model must reproduce.
    for (const QString &group : {QString(), u"b"_s}) {
        RecordSet subjects(store, u"IDE"_s);
        subjects.select(u"Group"_s, group);
        SubjectTableModel model;
        QVERIFY(model.show(subjects));
        // The expected rows are read straight from the RecordSet with the model's own field list.
        // model.rows() must equal them in full before any single cell is checked.
        const QList<QStringList> expected = subjects.rows(SubjectTableModel::fields());
        QCOMPARE(model.rowCount(), expected.size());
        QCOMPARE(model.rows(), expected);
        const int middle = int(expected.size()) / 2;
        // The visits go to the last row, then the first, then the middle, then 299 rows walking
        // back from middle - 1. After those come 3,000 rows drawn from a fixed-seed linear
        // congruential step, so every run visits the same rows.
        QList<int> visits{int(expected.size()) - 1, 0, middle};
        for (int row = middle - 1; row > middle - 300; --row)
            visits << row;
        quint32 seed = 7;
        for (int i = 0; i < 3000; ++i) {
            // quint32 arithmetic wraps modulo 2^32. Shifting right by 8 drops the weakest low bits
            // before the modulo picks a row.
            seed = seed * 1103515245u + 12345u;
            visits << int((seed >> 8) % quint32(expected.size()));
        }
        for (int row : visits)
            for (int column = 0; column < 4; ++column)
                QCOMPARE(model.data(model.index(row, column), Qt::DisplayRole).toString(), expected.at(row).at(column));
    }
}

// VELMAR_GUI_TEST_MAIN supplies main for SubjectsTest. The .moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
VELMAR_GUI_TEST_MAIN(SubjectsTest)
#include "tst_subjects.moc"
