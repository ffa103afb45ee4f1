#include "cli/Cli.h"

#include "base/AppVersion.h"
#include "base/ClockTexts.h"
#include "base/FontMap.h"
#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "base/WebAddresses.h"
#include "cli/DatabaseCommands.h"
#include "core/capture/AnswerImport.h"
#include "core/capture/AnswersRow.h"
#include "core/capture/AnswerTemplate.h"
#include "core/capture/KeyingTables.h"
#include "core/online/FileDownloader.h"
#include "core/online/OnlineAccess.h"
#include "core/online/UpdateCheck.h"
#include "core/reports/ClientReport.h"
#include "core/reports/ClinicStatisticsReport.h"
#include "core/reports/Interpretation.h"
#include "core/reports/ProfileChart.h"
#include "core/reports/ReportLayouts.h"
#include "core/reports/ReportRenderer.h"
#include "core/scoring/ClinicStatistics.h"
#include "core/scoring/Factors.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/ResultsExport.h"
#include "core/scoring/StatisticsFiles.h"
#include "core/scoring/SubjectScoring.h"
#include "core/settings/ClinicDetails.h"
#include "core/settings/ProgramStart.h"
#include "core/store/Backup.h"
#include "core/store/ChosenFile.h"
#include "core/store/DataStore.h"
#include "core/store/ProgramFolder.h"
#include "core/store/RecordSet.h"
#include "core/store/SingleInstanceGuard.h"
#include "core/subjects/Registration.h"
#include "core/subjects/SubjectDeletion.h"
#include "core/subjects/SubjectTableModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#ifdef VELMAR_CLI_FULL
#include "cli/StopSignals.h"

#include <QEventLoop>
#endif

// The commands under VELMAR_CLI_FULL draw or go online: only velmar-cli-full has them, and
// velmar-cli hands them over (cliCommandNeedsFullCli).

namespace velmar {

namespace {

// Laid out for help2man as well (the manual page is made from it): "Usage:" and "or:" lines,
// sections ending in a colon, each description two blanks after its tag or on lines indented
// by 22.
const char *const kUsage =
    "Usage: velmar-cli [--data DIR] [--database URL] COMMAND ...\n"
    "  or:  velmar-cli --help | --version\n"
    "\n"
    "Options:\n"
    "  --data DIR          the data folder to work on; by default the program's own: the\n"
    "                      folder of velmar-cli when it holds a file velmar.portable, else\n"
    "                      $XDG_DATA_HOME/velmar (~/.local/share/velmar), created on first use\n"
    "  --database URL      the clinic's shared PostgreSQL database\n"
    "                      (postgresql://[user@]host[:port]/dbname[?sslmode=...]) in place of\n"
    "                      the folder's database.ini; never with a password in it (PGPASSWORD\n"
    "                      or ~/.pgpass)\n"
    "  --help              prints this text\n"
    "  --version           prints the version\n"
    "\n"
    "Commands:\n"
    "  date [YYYY-MM-DD] [--format 0..4]\n"
    "                      the Persian date of that day (today by default)\n"
    "  register --first F --last L --sex S --age A --group G\n"
    "                      --marital M --education E [--code C] [--date D] [--time T]:\n"
    "                      registers a subject (without --code, the next free code); prints\n"
    "                      the code. The code at most 20 characters, names and education\n"
    "                      100; D a Persian date as 1403/01/06, T as 09:05:07 (24 hours)\n"
    "  answers CODE [SHEET]\n"
    "                      stores 60 sheet codes (0-5, '-' for empty; 0 stores empty), or\n"
    "                      prints them; '--' before the arguments is allowed everywhere\n"
    "  import CODE WORKBOOK\n"
    "                      stores the answers of a filled answer template (.xlsx, .xls or\n"
    "                      .ods); lists the cells that held no answer 0 to 5\n"
    "  template FILE.xlsx  writes the answer template to fill in with a spreadsheet program\n"
    "  score CODE [--json]\n"
    "                      unanswered items, raw scores (stored), T scores and the\n"
    "                      description line\n"
    "  export FILE [--from DATE] [--to DATE] [--group G]\n"
    "                      every subject's details, answers, raw and T scores, validity\n"
    "                      indicators and the norms' source (.csv or .xlsx); only those\n"
    "                      registered from/to a Persian date (1403/01/06, both included), or\n"
    "                      of one group. FILE.sav (SPSS, PSPP) or FILE.dta (Stata) holds the\n"
    "                      same rows with Persian variable and value labels, numbers as\n"
    "                      numbers, answers also as given (R1..R60) and the registration\n"
    "                      day as a date (RegDate); texts that are no number are counted on\n"
    "                      stderr and written as system-missing\n"
    "  export --dictionary FILE.csv|FILE.xlsx\n"
    "                      names every variable of every export format: its .csv/.xlsx\n"
    "                      column, its .sav/.dta variable and what it holds\n"
    "  list [--group G | --first F | --last L] [--json]\n"
    "                      the registered subjects in stored order (code, first and last\n"
    "                      name, group)\n"
    "  delete CODE --yes   deletes a subject with its answers and saved interpretation\n"
    "  group-list FILE.pdf [--group G]\n"
    "                      the numbered list of all subjects, or of one group, as PDF\n"
    "  backup [FILE] [--at YYYY-MM-DDTHH:MM] [--encrypt --passphrase-file P]\n"
    "                      copies the subjects database (by default to the proposed name in\n"
    "                      Back); prints the path written. --encrypt writes it encrypted\n"
    "                      with the first line of P (- reads standard input)\n"
    "  chart CODE FILE [--look screen|print]\n"
    "                      the subject scored as score does, its profile chart as .png, .pdf\n"
    "                      or .svg\n"
    "  couple-chart CODE1 CODE2 FILE [--look screen|print]\n"
    "                      two subjects' profiles on one chart, the first black, the second\n"
    "                      green\n"
    "  report CODE FILE.pdf | report --couple CODE1 CODE2 FILE.pdf\n"
    "                      the one-page report as the chart screen prints it\n"
    "  docx CODE FILE.docx | docx --couple CODE1 CODE2 FILE.docx\n"
    "                      the Word document as the chart screen exports it\n"
    "  norms import FILE.csv --source TEXT | norms show | norms export FILE.csv\n"
    "                      the clinic's own norm table (header\n"
    "                      Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF, raw scores 0..48 once each,\n"
    "                      T scores whole numbers from -100 to 200: an optional '-' and 1 to\n"
    "                      3 digits; a file of at most 1 MB) with its source, or the table in\n"
    "                      use\n"
    "  norms derive --source TEXT [--min N] [--group G] [--from DATE] [--to DATE]\n"
    "                      [--dry-run FILE.csv]: norms from the clinic's own clients (as\n"
    "                      stats chooses them), T = 50 + 10 (raw - mean) / SD per sex,\n"
    "                      rounded halves away from zero; refused (1) with fewer than N\n"
    "                      (100) of either sex. --dry-run writes the table and loads nothing\n"
    "  stats [--group G] [--from DATE] [--to DATE] [--json] [FILE.pdf]\n"
    "                      the inventory among the clinic's clients: subjects with 60\n"
    "                      answers and no validity warning; per factor n, mean and SD, by\n"
    "                      sex, Cronbach's alpha, each item's mean and corrected item-total\n"
    "                      correlation (weak ones marked); FILE.pdf also writes them as a\n"
    "                      report with histograms\n"
    "  interpret CODE [--saved | --save]\n"
    "                      the new interpretation of the subject's T scores; --saved prints\n"
    "                      the saved one, --save stores the new one as the saved\n"
    "                      interpretation\n"
    "  restore FILE --yes [--passphrase-file P]\n"
    "                      puts a backup in place of the subjects database, keeping the\n"
    "                      replaced one in Back; prints the path it was kept under. An\n"
    "                      encrypted backup needs its passphrase (2 without one, 1 when it\n"
    "                      is wrong). Refused (1) while the program is open on the folder\n"
    "  database init       makes the tables and shipped rows in the empty shared database\n"
    "                      of --database (1: it has them already)\n"
    "  database copy URL   copies the folder's own data into the shared database at URL,\n"
    "                      which holds no subjects yet, in one transaction (1: codes that\n"
    "                      occur twice are listed and nothing is copied)\n"
    "  check-update [--json]\n"
    "                      whether the maker's site holds a newer version (3: the version\n"
    "                      file cannot be fetched)\n"
    "  download URL FILE   downloads URL into FILE, progress on stderr; no partial file is\n"
    "                      left (an interrupt or SIGTERM ends it with 130 or 143)\n";

struct Call {
    QString folder;   // the program folder
    DataStore *store; // null for commands that need no data
    QStringList positional;
    QHash<QString, QString> options;
    QSet<QString> flags;
    QTextStream &out;
    QTextStream &err;
};

int usage(QTextStream &err, const QString &problem = {})
{
    if (!problem.isEmpty())
        err << problem << '\n';
    err << QString::fromLatin1(kUsage);
    return CliUsage;
}

int refuse(QTextStream &err, const QString &message)
{
    err << message << '\n';
    return CliRefused;
}

int reportUnwritten(Call &call, const QString &path, const QString &error)
{
    call.err << Messages::fileNotWritten(path) << '\n' << error << '\n';
    return CliDataError;
}

// A data file that could not be read or written: the message, the database's own text, status 3.
int dataError(Call &call, const QString &message, const QString &detail)
{
    call.err << Messages::withDetail(message, detail) << '\n';
    return CliDataError;
}

int printDate(Call &call)
{
    if (call.positional.size() > 1)
        return usage(call.err, QStringLiteral("date: one day at most"));
    QDate day = QDate::currentDate();
    if (!call.positional.isEmpty()) {
        day = QDate::fromString(asciiDigits(call.positional.first()), Qt::ISODate);
        if (!day.isValid())
            return usage(call.err, QStringLiteral("date: not a day in the form YYYY-MM-DD: %1").arg(call.positional.first()));
    }
    bool ok = true;
    const int format = asciiDigits(call.options.value(QStringLiteral("--format"), QStringLiteral("0"))).toInt(&ok);
    if (!ok || format < 0 || format > 4)
        return usage(call.err, QStringLiteral("date: --format takes 0 to 4"));
    call.out << PersianDate(day, format) << '\n';
    return CliDone;
}

int registerOne(Call &call)
{
    if (!call.positional.isEmpty())
        return usage(call.err, QStringLiteral("register: unexpected argument %1").arg(call.positional.first()));
    const QDateTime now = QDateTime::currentDateTime();
    const auto option = [&call](const char *name) { return call.options.value(QString::fromLatin1(name)); };
    if (call.options.contains(QStringLiteral("--time"))) {
        static const QRegularExpression clock(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
        const QString time = asciiDigits(option("--time")).trimmed();
        if (!clock.match(time).hasMatch())
            return refuse(call.err, QStringLiteral("ساعت نادرست است (HH:MM:SS)"));
        call.options.insert(QStringLiteral("--time"), time);
    }
    SubjectDetails details{option("--code"),   option("--first"),     option("--last"),
                           option("--sex"),    asciiDigits(option("--age")), option("--marital"),
                           option("--education"), option("--group"),
                           call.options.value(QStringLiteral("--date"), PersianDate(now.date(), 0)),
                           call.options.value(QStringLiteral("--time"), registrationTimeText(now.time()))};
    // Without --code, the next free code is proposed inside the registration's transaction, so
    // two registrations at once never get the same one.
    const CodeSource source = call.options.contains(QStringLiteral("--code")) ? CodeSource::Typed
                                                                                : CodeSource::ProposeNext;
    const RegistrationResult result = registerSubject(*call.store, details, source);
    if (result.problem)
        return refuse(call.err, result.problem->message);
    if (!result.stored())
        return dataError(call, Messages::registrationNotSaved(), result.error);
    call.out << result.code << '\n';
    return CliDone;
}

int answers(Call &call)
{
    if (call.positional.isEmpty() || call.positional.size() > 2)
        return usage(call.err, QStringLiteral("answers: CODE [SHEET]"));
    const QString code = subjectCode(call.positional.at(0));
    RecordSet subjects(*call.store, Tables::IDE);
    subjects.select(Fields::Code, code);
    if (subjects.readFailed())
        return dataError(call, Messages::readFailed(), subjects.lastError());
    if (subjects.isEmpty())
        return refuse(call.err, Messages::noSuchSubject());

    if (call.positional.size() == 1) {
        RecordSet stored(*call.store, Tables::Answer);
        stored.select(Fields::Code, code);
        if (stored.readFailed())
            return dataError(call, Messages::readFailed(), stored.lastError());
        call.out << sheetText(stored) << '\n';
        return CliDone;
    }
    const auto sheet = parseSheet(asciiDigits(call.positional.at(1)));
    if (!sheet)
        return refuse(call.err, QStringLiteral("پاسخنامه بايد دقيقاً 60 نويسه باشد: براي هر سؤال يکي از ارقام 0 تا 5، "
                                               "يا - براي پاسخ خالي. هيچ پاسخي ذخيره نشد."));
    QString error;
    if (!storeSheet(*call.store, code, *sheet, &error))
        return dataError(call, Messages::answersNotStored(), error);
    return CliDone;
}

// The import screen's checks and messages: a refused subject or file exits 1 with the
// message's title and text, a file read and saved exits 0 and lists the cells not taken.
int importAnswers(Call &call)
{
    if (call.positional.size() != 2)
        return usage(call.err, QStringLiteral("import: CODE WORKBOOK"));
    const QString code = subjectCode(call.positional.at(0));
    if (code.isEmpty())
        return refuse(call.err, Messages::enterSubjectCode());
    QString error;
    switch (prepareTestSubject(*call.store, code, &error)) {
    case TestSubject::Ready:
        break;
    case TestSubject::NotRegistered:
        return refuse(call.err, Messages::noSuchSubject());
    case TestSubject::ReadFailed:
        return dataError(call, Messages::readFailed(), error);
    case TestSubject::WriteFailed:
        return dataError(call, Messages::answersRowNotMade(), error);
    }
    const QString path = call.positional.at(1);
    if (path.isEmpty())
        return refuse(call.err, Messages::noFileTitle() + u'\n' + Messages::noFileChosen());
    const WebAddresses web = WebAddresses::load(call.store->programFolder());
    const AnswerFile file = readAnswerFile(path, web);
    switch (file.outcome) {
    case AnswerFile::Outcome::Read:
        break;
    case AnswerFile::Outcome::WrongMarker:
        return refuse(call.err, Messages::wrongMarkerTitle() + u'\n' + Messages::wrongMarker());
    case AnswerFile::Outcome::Unreadable:
        return refuse(call.err, Messages::unreadableFileTitle() + u'\n' + Messages::unreadableFile(web.site()));
    }
    if (!storeSheet(*call.store, code, file.sheet, &error))
        return dataError(call, Messages::answersNotStored(), error);
    if (const QString notTaken = notTakenList(file); !notTaken.isEmpty())
        call.out << notTaken << '\n';
    return CliDone;
}

int writeTemplate(Call &call)
{
    if (call.positional.size() != 1 || !call.positional.first().endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return usage(call.err, QStringLiteral("template: FILE.xlsx"));
    const WebAddresses web = WebAddresses::load(call.store->programFolder());
    QString error;
    if (!AnswerTemplate::write(*call.store, web, call.positional.first(), &error))
        return reportUnwritten(call, call.positional.first(), error);
    return CliDone;
}

int score(Call &call)
{
    if (call.positional.size() != 1)
        return usage(call.err, QStringLiteral("score: CODE [--json]"));
    const QString code = subjectCode(call.positional.first());
    if (code.isEmpty())
        return refuse(call.err, Messages::enterSubjectCode());
    const SubjectScoring scored = scoreSubject(*call.store, NormTable::load(*call.store), code);
    switch (scored.outcome) {
    case SubjectScoring::Outcome::ReadFailed:
        return dataError(call, Messages::readFailed(), scored.error);
    case SubjectScoring::Outcome::NoAnswers:
        return refuse(call.err, Messages::noSuchSubject());
    case SubjectScoring::Outcome::Scored:
        break;
    }
    int status = CliDone;
    switch (scored.rawStore) {
    case SubjectScoring::RawStore::NotRegistered:
        call.err << Messages::rawScoresNotRegistered() << '\n';
        status = CliRefused;
        break;
    case SubjectScoring::RawStore::WriteFailed:
        status = dataError(call, Messages::rawScoresNotStored(), scored.error);
        break;
    case SubjectScoring::RawStore::Stored:
        break;
    }

    if (call.flags.contains(QStringLiteral("--json"))) {
        QJsonArray missing;
        for (int item : scored.unanswered)
            missing.append(item);
        const ValidityIndicators &v = scored.validity;
        QJsonObject rawObject, tObject;
        QJsonArray withheld;
        for (Factor f : kFactors) {
            rawObject.insert(factorLetter(f), scored.raw.at(int(f)));
            tObject.insert(factorLetter(f), scored.t.at(int(f)));
            if (v.withheld(f))
                withheld.append(factorLetter(f));
        }
        QJsonObject byFactor;
        for (Factor f : kFactors)
            byFactor.insert(factorLetter(f), v.unansweredByFactor.at(int(f)));
        const QJsonObject validity{{QStringLiteral("unanswered"), v.unanswered},
                                   {QStringLiteral("unansweredByFactor"), byFactor},
                                   {QStringLiteral("agree"), v.agree},
                                   {QStringLiteral("disagree"), v.disagree},
                                   {QStringLiteral("longestRun"), v.longestRun},
                                   {QStringLiteral("neutral"), v.neutral},
                                   {QStringLiteral("flags"), QJsonArray::fromStringList(v.flags)}};
        const QJsonObject result{{QStringLiteral("code"), code},
                                 {QStringLiteral("unanswered"), missing},
                                 {QStringLiteral("raw"), rawObject},
                                 {QStringLiteral("t"), tObject},
                                 {QStringLiteral("withheld"), withheld},
                                 {QStringLiteral("description"), scored.description},
                                 {QStringLiteral("validity"), validity},
                                 {QStringLiteral("norms"), scored.normNote}};
        call.out << QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)) << '\n';
        return status;
    }
    if (!scored.unanswered.isEmpty()) {
        QStringList numbers;
        for (int item : scored.unanswered)
            numbers << QString::number(item);
        call.out << QStringLiteral("شما به سوالات زير پاسخ نداده ايد: ") << numbers.join(u' ') << '\n';
    }
    for (Factor f : kFactors)
        call.out << factorLetter(f) << '\t' << scored.raw.at(int(f)) << '\t' << scored.t.at(int(f)) << '\n';
    call.out << scored.description << '\n';
    call.out << validitySummary(scored.validity) << '\n';
    if (scored.validity.raised())
        call.out << validityWarning(scored.validity) << '\n';
    call.out << scored.normNote << '\n';
    return status;
}

// --from, --to and --group as the export reads them; a usage status for a date that is none.
int readSelection(Call &call, const QString &command, ResultsExport::Selection *selection)
{
    for (const auto &[option, day] : {std::pair{"--from", &selection->from}, std::pair{"--to", &selection->to}}) {
        if (!call.options.contains(QString::fromLatin1(option)))
            continue;
        const QString text = call.options.value(QString::fromLatin1(option));
        *day = readPersianDate(text);
        if (!*day)
            return usage(call.err, QStringLiteral("%1: %2 takes a Persian date as 1403/01/06: %3")
                                       .arg(command, QString::fromLatin1(option), text));
    }
    if (const QString group = call.options.value(QStringLiteral("--group")); !group.isEmpty())
        selection->conditions << ResultsExport::Selection::inGroup(group);
    return CliDone;
}

void tellUndated(Call &call, int undated)
{
    if (undated > 0)
        call.err << QStringLiteral("%1 آزمودني که تاريخ ثبت آنها خوانده نشد کنار گذاشته شدند").arg(undated) << '\n';
}

int exportResults(Call &call)
{
    const QString dictionary = call.options.value(QStringLiteral("--dictionary"));
    if (call.options.contains(QStringLiteral("--dictionary"))) {
        if (!call.positional.isEmpty() || call.options.size() != 1 || dictionary.isEmpty())
            return usage(call.err, QStringLiteral("export: --dictionary FILE.csv|FILE.xlsx, alone"));
        QString error;
        return ResultsExport::writeDictionary(dictionary, &error) ? int(CliDone) : reportUnwritten(call, dictionary, error);
    }
    if (call.positional.size() != 1)
        return usage(call.err, QStringLiteral("export: FILE (.csv, .xlsx, .sav or .dta) [--from DATE] [--to DATE] [--group G]"));
    const QString path = call.positional.first();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"csv" && suffix != u"xlsx" && !StatisticsFiles::formatOf(path))
        return usage(call.err, QStringLiteral("export: the file must end in .csv, .xlsx, .sav or .dta"));
    ResultsExport::Selection selection;
    if (const int status = readSelection(call, QStringLiteral("export"), &selection))
        return status;
    QString error;
    ResultsExport::Outcome outcome;
    if (!ResultsExport::write(*call.store, path, &error, selection, &outcome))
        return reportUnwritten(call, path, error);
    tellUndated(call, outcome.undated);
    if (outcome.cut > 0)
        call.err << QStringLiteral("%1 متن بلندتر از گنجايش يک خانه در اين قالب فايل بود و کوتاه شده نوشته شد")
                        .arg(outcome.cut)
                 << '\n';
    for (const auto &[variable, cells] : std::as_const(outcome.unreadable))
        call.err << QStringLiteral("%1 مقدار متغير %2 خوانده نشد و گمشده سيستمي (system-missing) نوشته شد")
                        .arg(cells)
                        .arg(variable)
                 << '\n';
    return CliDone;
}

// The lookup screen's chooser rules: one chooser at a time, an empty one applies nothing.
std::optional<QPair<QString, QString>> chosenFilter(Call &call, bool *clash)
{
    std::optional<QPair<QString, QString>> filter;
    *clash = false;
    for (const auto &[option, field] : {std::pair{"--group", Fields::Group}, std::pair{"--first", Fields::FName},
                                        std::pair{"--last", Fields::LName}}) {
        const QString value = call.options.value(QString::fromLatin1(option));
        if (!call.options.contains(QString::fromLatin1(option)))
            continue;
        if (filter)
            *clash = true;
        if (!value.isEmpty())
            filter = qMakePair(field, value);
    }
    return filter;
}

int listSubjects(Call &call)
{
    if (!call.positional.isEmpty())
        return usage(call.err, QStringLiteral("list: unexpected argument %1").arg(call.positional.first()));
    bool clash = false;
    const auto filter = chosenFilter(call, &clash);
    if (clash)
        return usage(call.err, QStringLiteral("list: one of --group, --first, --last at a time"));
    RecordSet subjects(*call.store, Tables::IDE);
    if (filter)
        subjects.selectFolded(filter->first, filter->second);
    const QList<QStringList> found = subjects.rows(SubjectTableModel::fields());
    if (subjects.readFailed())
        return dataError(call, Messages::readFailed(), subjects.lastError());
    const bool json = call.flags.contains(QStringLiteral("--json"));
    QJsonArray rows;
    for (const QStringList &row : found) {
        if (json)
            rows.append(QJsonObject{{QStringLiteral("code"), row.at(0)},
                                    {QStringLiteral("first"), row.at(1)},
                                    {QStringLiteral("last"), row.at(2)},
                                    {QStringLiteral("group"), row.at(3)}});
        else
            call.out << row.join(u'\t') << '\n';
    }
    if (json)
        call.out << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)) << '\n';
    return CliDone;
}

int deleteOne(Call &call)
{
    if (call.positional.size() != 1)
        return usage(call.err, QStringLiteral("delete: CODE --yes"));
    const QString code = subjectCode(call.positional.first());
    if (code.isEmpty())
        return refuse(call.err, Messages::enterSubjectCode());
    if (!call.flags.contains(QStringLiteral("--yes")))
        return usage(call.err, QStringLiteral("delete: deleting cannot be undone; confirm with --yes"));
    QString error;
    switch (deleteSubject(*call.store, code, &error)) {
    case DeletionResult::Deleted:
        call.out << Messages::deleted() << '\n';
        return CliDone;
    case DeletionResult::NotFound:
        return refuse(call.err, Messages::noSubjectWithCode());
    case DeletionResult::Failed:
        break;
    }
    return dataError(call, QStringLiteral("حذف انجام نشد؛ هيچ اطلاعاتي پاک نشد."), error);
}

#ifdef VELMAR_CLI_FULL
int groupList(Call &call)
{
    if (call.positional.size() != 1 || !call.positional.first().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return usage(call.err, QStringLiteral("group-list: FILE.pdf [--group G]"));
    RecordSet subjects(*call.store, Tables::IDE);
    const QString group = call.options.value(QStringLiteral("--group"));
    if (!group.isEmpty())
        subjects.selectFolded(Fields::Group, group);
    const QList<QStringList> listed = subjects.rows(ReportLayouts::groupListFields());
    if (subjects.readFailed())
        return dataError(call, Messages::readFailed(), subjects.lastError());
    ReportLayout report = ReportLayouts::groupListLayout();
    ReportLayouts::fillGroupList(report, listed, loadClinicData(*call.store, call.store->programFolder()));
    QString error;
    if (!writeReportPdf(report, call.positional.first(), &error))
        return reportUnwritten(call, call.positional.first(), error);
    return CliDone;
}

#endif

// The first line of the file the option names, or of standard input for "-"; never an
// argument, which any user of the machine could read.
std::optional<QByteArray> readPassphrase(Call &call, QString *problem)
{
    const QString path = call.options.value(QStringLiteral("--passphrase-file"));
    QFile file;
    QString error;
    constexpr qint64 kLongest = 64 * 1024;
    if (path == u"-" ? !file.open(stdin, QIODevice::ReadOnly)
                     : openChosenFile(file, path, kLongest, &error) != ChosenFileOpen::Opened) {
        *problem = QStringLiteral("%1: %2").arg(path, error.isEmpty() ? file.errorString() : error);
        return std::nullopt;
    }
    QByteArray line = file.readLine(kLongest);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

int backUp(Call &call)
{
    const bool encrypt = call.flags.contains(QStringLiteral("--encrypt"));
    if (call.positional.size() > 1 || encrypt != call.options.contains(QStringLiteral("--passphrase-file")))
        return usage(call.err, QStringLiteral("backup: [FILE] [--at YYYY-MM-DDTHH:MM] [--encrypt --passphrase-file P]"));
    QByteArray passphrase;
    if (encrypt) {
        QString problem;
        const std::optional<QByteArray> read = readPassphrase(call, &problem);
        if (!read)
            return usage(call.err, QStringLiteral("backup: ") + problem);
        if (read->isEmpty())
            return refuse(call.err, Messages::emptyPassphrase());
        passphrase = *read;
    }
    QDateTime at = QDateTime::currentDateTime();
    if (call.options.contains(QStringLiteral("--at"))) {
        at = QDateTime::fromString(asciiDigits(call.options.value(QStringLiteral("--at"))), QStringLiteral("yyyy-MM-ddTHH:mm"));
        if (!at.isValid())
            return usage(call.err, QStringLiteral("backup: --at takes YYYY-MM-DDTHH:MM"));
    }
    QString error;
    QString target = call.positional.value(0);
    if (target.isEmpty()) {
        if (!Backup::ensureFolder(call.store->programFolder(), &error))
            return dataError(call, QStringLiteral("اشکال در ايجاد نسخه پشتيباني"), error);
        target = QDir(Backup::folder(call.store->programFolder())).filePath(Backup::proposedName(at));
    }
    if (!backupDatabase(*call.store, target, {}, &error, passphrase))
        return dataError(call, QStringLiteral("اشکال در ايجاد نسخه پشتيباني"), error);
    call.out << target << '\n';
    return CliDone;
}

int restore(Call &call)
{
    if (call.positional.size() != 1)
        return usage(call.err, QStringLiteral("restore: FILE --yes"));
    if (!call.flags.contains(QStringLiteral("--yes")))
        return usage(call.err, QStringLiteral("restore: the database is replaced; confirm with --yes"));
    RestoreOptions options;
    if (call.options.contains(QStringLiteral("--passphrase-file"))) {
        QString problem;
        const std::optional<QByteArray> read = readPassphrase(call, &problem);
        if (!read)
            return usage(call.err, QStringLiteral("restore: ") + problem);
        options.passphrase = *read;
    }
    const RestoreResult result =
        restoreDatabase(*call.store, call.positional.first(), QDateTime::currentDateTime(), {}, options);
    switch (result.outcome) {
    case RestoreResult::Outcome::Refused:
        return refuse(call.err, Messages::withDetail(Messages::notABackup(), result.error));
    case RestoreResult::Outcome::NotDecrypted:
        return refuse(call.err, Messages::withDetail(Messages::wrongPassphrase(), result.error));
    case RestoreResult::Outcome::PassphraseNeeded:
        call.err << Messages::passphraseNeeded() << QStringLiteral(" (--passphrase-file P)") << '\n';
        return CliUsage;
    case RestoreResult::Outcome::InUse:
        return refuse(call.err, Messages::withDetail(Messages::databaseInUse(), result.error));
    case RestoreResult::Outcome::Failed:
        return dataError(call, QStringLiteral("اشکال در ايجاد نسخه پشتيباني"), result.error);
    case RestoreResult::Outcome::Restored:
        break;
    }
    call.out << QStringLiteral("بازيابي اطلاعات انجام شد") << '\n' << result.keptAs << '\n';
    return CliDone;
}

// Scores a subject as score does, for a chart or an interpretation; status 0 when it was scored.
int scoreFor(Call &call, const QString &typed, const NormTable &norms, SubjectScoring *scored)
{
    const QString code = subjectCode(typed);
    if (code.isEmpty())
        return refuse(call.err, Messages::enterSubjectCode());
    *scored = scoreSubject(*call.store, norms, code);
    switch (scored->outcome) {
    case SubjectScoring::Outcome::ReadFailed:
        return dataError(call, Messages::readFailed(), scored->error);
    case SubjectScoring::Outcome::NoAnswers:
        return refuse(call.err, Messages::noSuchSubject());
    case SubjectScoring::Outcome::Scored:
        break;
    }
    if (scored->rawStore == SubjectScoring::RawStore::WriteFailed)
        return dataError(call, Messages::rawScoresNotStored(), scored->error);
    return CliDone;
}

#ifdef VELMAR_CLI_FULL
int drawChart(Call &call, const ProfileChart &chart, const QString &path)
{
    const QString look = call.options.value(QStringLiteral("--look"), QStringLiteral("print"));
    if (look != u"print" && look != u"screen")
        return usage(call.err, QStringLiteral("--look takes screen or print"));
    const ChartStyle style{look == u"print" ? ChartLook::Print : ChartLook::Screen, true, true};
    QString error;
    if (!writeChartFile(chart, style, path, &error))
        return reportUnwritten(call, path, error);
    return CliDone;
}

bool isChartFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"png" || suffix == u"pdf" || suffix == u"svg";
}

int chart(Call &call)
{
    if (call.positional.size() != 2 || !isChartFile(call.positional.at(1)))
        return usage(call.err, QStringLiteral("chart: CODE FILE.png|.pdf|.svg [--look screen|print]"));
    SubjectScoring scored;
    if (const int status = scoreFor(call, call.positional.at(0), NormTable::load(*call.store), &scored))
        return status;
    return drawChart(call, ClientReport::chartOf(scored), call.positional.at(1));
}

int coupleChart(Call &call)
{
    if (call.positional.size() != 3 || !isChartFile(call.positional.at(2)))
        return usage(call.err, QStringLiteral("couple-chart: CODE1 CODE2 FILE.png|.pdf|.svg [--look screen|print]"));
    const NormTable norms = NormTable::load(*call.store);
    SubjectScoring first, second;
    if (const int status = scoreFor(call, call.positional.at(0), norms, &first))
        return status;
    if (const int status = scoreFor(call, call.positional.at(1), norms, &second))
        return status;
    return drawChart(call, ClientReport::coupleChartOf(first, second), call.positional.at(2));
}

#endif

// The subject's saved interpretation, as the chart screen binds it when it opens.
int savedInterpretation(Call &call, const QString &code, QString *text)
{
    QString error;
    ensureSubjectRow(*call.store, code, &error);
    SavedInterpretation saved(*call.store);
    if (!saved.BindSavedInterpretation(code, &error))
        return dataError(call, QStringLiteral("تفسير ذخيره شده خوانده نشد."), error);
    *text = saved.text();
    return CliDone;
}

#ifdef VELMAR_CLI_FULL
// The subjects of report and docx: one, or two with --couple; then the output file.
int clientReport(Call &call, const QString &suffix,
                 const std::function<int(const SubjectScoring &, const QString &)> &single,
                 const std::function<int(const SubjectScoring &, const SubjectScoring &, const QString &)> &couple)
{
    const bool isCouple = call.flags.contains(QStringLiteral("--couple"));
    const qsizetype expected = isCouple ? 3 : 2;
    if (call.positional.size() != expected || !call.positional.last().endsWith(suffix, Qt::CaseInsensitive))
        return usage(call.err, QStringLiteral("CODE FILE%1 | --couple CODE1 CODE2 FILE%1").arg(suffix));
    const NormTable norms = NormTable::load(*call.store);
    SubjectScoring first, second;
    if (const int status = scoreFor(call, call.positional.at(0), norms, &first))
        return status;
    if (!isCouple)
        return single(first, call.positional.last());
    if (const int status = scoreFor(call, call.positional.at(1), norms, &second))
        return status;
    return couple(first, second, call.positional.last());
}

int report(Call &call)
{
    const ClinicData clinic = loadClinicData(*call.store, call.store->programFolder());
    const auto write = [&call](const ReportLayout &layout, const QString &path) {
        QString error;
        return writeReportPdf(layout, path, &error) ? int(CliDone) : reportUnwritten(call, path, error);
    };
    return clientReport(
        call, QStringLiteral(".pdf"),
        [&](const SubjectScoring &subject, const QString &path) {
            QString saved;
            if (const int status = savedInterpretation(call, subject.code, &saved))
                return status;
            return write(ClientReport::profile(subject, saved, clinic), path);
        },
        [&](const SubjectScoring &first, const SubjectScoring &second, const QString &path) {
            return write(ClientReport::couple(ClientReport::coupleChartOf(first, second),
                                              coupleDescription(first.description, second.description), clinic),
                         path);
        });
}

int document(Call &call)
{
    const auto write = [&call](const QString &code, const ProfileChart &chart, const QString &text, const QString &path) {
        QString error;
        return ClientReport::exportDocument(call.store->programFolder(), code, chart, text, path, &error)
                   ? int(CliDone)
                   : reportUnwritten(call, path, error);
    };
    return clientReport(
        call, QStringLiteral(".docx"),
        [&](const SubjectScoring &subject, const QString &path) {
            QString saved;
            if (const int status = savedInterpretation(call, subject.code, &saved))
                return status;
            return write(subject.code, ClientReport::chartOf(subject),
                         ClientReport::documentText(subject.description, saved), path);
        },
        [&](const SubjectScoring &first, const SubjectScoring &second, const QString &path) {
            return write(second.code, ClientReport::coupleChartOf(first, second),
                         ClientReport::coupleDocumentText(coupleDescription(first.description, second.description)),
                         path);
        });
}

#endif

// The clinic's sample for stats and norms derive; a status when it cannot be had.
int clinicSample(Call &call, const QString &command, ClinicSample *sample)
{
    ResultsExport::Selection selection;
    if (const int status = readSelection(call, command, &selection))
        return status;
    QString error;
    if (!readClinicSample(*call.store, selection, sample, &error))
        return dataError(call, Messages::readFailed(), error);
    tellUndated(call, sample->undated);
    return CliDone;
}

int statistics(Call &call)
{
    const QString pdf = call.positional.value(0);
    if (call.positional.size() > 1 || (!pdf.isEmpty() && QFileInfo(pdf).suffix().toLower() != u"pdf"))
        return usage(call.err, QStringLiteral("stats: [--group G] [--from DATE] [--to DATE] [--json] [FILE.pdf]"));
    ClinicSample sample;
    if (const int status = clinicSample(call, QStringLiteral("stats"), &sample))
        return status;
    const ClinicStatistics statistics = clinicStatistics(sample);
    if (call.flags.contains(QStringLiteral("--json")))
        call.out << QString::fromUtf8(QJsonDocument(statisticsJson(statistics)).toJson(QJsonDocument::Compact)) << '\n';
    else
        call.out << statisticsText(statistics);
#ifdef VELMAR_CLI_FULL
    if (!pdf.isEmpty()) {
        const NormTable norms = NormTable::load(*call.store);
        if (norms.readFailed())
            return dataError(call, Messages::readFailed(), norms.error());
        const ClinicData clinic = loadClinicData(*call.store, call.folder);
        QString error;
        const QString sampleText = sampleDescription(call.options.value(QStringLiteral("--group")),
                                                     call.options.value(QStringLiteral("--from")),
                                                     call.options.value(QStringLiteral("--to")));
        const ClinicStatisticsReport report(statistics, norms, clinic.name, sampleText);
        if (!report.writePdf(pdf, &error))
            return reportUnwritten(call, pdf, error);
    }
#endif
    return CliDone;
}

int deriveClinicNorms(Call &call)
{
    const QString text = call.options.value(QStringLiteral("--source")).trimmed();
    bool whole = true;
    const int minimum = call.options.contains(QStringLiteral("--min"))
                            ? asciiDigits(call.options.value(QStringLiteral("--min"))).toInt(&whole)
                            : kDefaultNormMinimum;
    if (text.isEmpty() || !whole || minimum < 2)
        return usage(call.err, QStringLiteral("norms derive: --source TEXT [--min N, 2 or more] [--group G] [--from DATE] "
                                              "[--to DATE] [--dry-run FILE.csv]"));
    ClinicSample sample;
    if (const int status = clinicSample(call, QStringLiteral("norms derive"), &sample))
        return status;
    QString problem;
    const std::optional<DerivedNorms> derived = deriveNorms(sample, minimum, &problem);
    if (!derived)
        return refuse(call.err, problem);
    const QString source = derived->source(text, QDate::currentDate());
    if (call.options.contains(QStringLiteral("--dry-run"))) {
        const QString path = call.options.value(QStringLiteral("--dry-run"));
        QString error;
        if (!writeDerivedNorms(*derived, path, &error))
            return reportUnwritten(call, path, error);
        call.out << source << '\n';
        return CliDone;
    }
    bool refused = false;
    if (!loadDerivedNorms(*call.store, *derived, source, &refused, &problem))
        return refused ? refuse(call.err, problem) : dataError(call, QStringLiteral("جدول هنجار ذخيره نشد."), problem);
    call.out << NormSource{source, false}.note() << '\n';
    return CliDone;
}

int norms(Call &call)
{
    const QString what = call.positional.value(0);
    for (const char *option : {"--min", "--group", "--from", "--to", "--dry-run"})
        if (what != u"derive" && call.options.contains(QString::fromLatin1(option)))
            return usage(call.err, QStringLiteral("norms: %1 belongs to norms derive").arg(QString::fromLatin1(option)));
    if (what == u"import" && call.positional.size() == 2) {
        if (!call.options.contains(QStringLiteral("--source")))
            return usage(call.err, QStringLiteral("norms import: FILE.csv --source TEXT"));
        bool refused = false;
        QString problem;
        if (importNorms(*call.store, call.positional.at(1), call.options.value(QStringLiteral("--source")), &refused,
                        &problem))
            return CliDone;
        return refused ? refuse(call.err, problem) : dataError(call, QStringLiteral("جدول هنجار ذخيره نشد."), problem);
    }
    if (what == u"export" && call.positional.size() == 2) {
        QString error;
        return exportNorms(*call.store, call.positional.at(1), &error) ? int(CliDone)
                                                                        : reportUnwritten(call, call.positional.at(1), error);
    }
    if (what == u"show" && call.positional.size() == 1) {
        const NormTable table = NormTable::load(*call.store);
        if (table.readFailed())
            return dataError(call, Messages::readFailed(), table.error());
        call.out << table.source().note() << '\n';
        QTemporaryDir scratch;
        QString error;
        const QString path = scratch.filePath(QStringLiteral("norms.csv"));
        if (!exportNorms(*call.store, path, &error))
            return dataError(call, Messages::readFailed(), error);
        QFile written(path);
        written.open(QIODevice::ReadOnly);
        call.out << QString::fromUtf8(written.readAll());
        return CliDone;
    }
    if (what == u"derive" && call.positional.size() == 1)
        return deriveClinicNorms(call);
    return usage(call.err, QStringLiteral("norms: import FILE.csv --source TEXT | show | export FILE.csv | derive --source TEXT"));
}

int interpret(Call &call)
{
    const bool saved = call.flags.contains(QStringLiteral("--saved"));
    const bool save = call.flags.contains(QStringLiteral("--save"));
    if (call.positional.size() != 1 || (saved && save))
        return usage(call.err, QStringLiteral("interpret: CODE [--saved | --save]"));
    SubjectScoring scored;
    if (const int status = scoreFor(call, call.positional.at(0), NormTable::load(*call.store), &scored))
        return status;
    QString error;
    SavedInterpretation stored(*call.store);
    if (saved) {
        QString text;
        if (const int status = savedInterpretation(call, scored.code, &text))
            return status;
        call.out << text << '\n';
        return CliDone;
    }
    if (save) {
        ensureSubjectRow(*call.store, scored.code, &error);
        if (!stored.BindSavedInterpretation(scored.code, &error))
            return dataError(call, QStringLiteral("تفسير ذخيره شده خوانده نشد."), error);
    }
    const QString text = Interpretation::build(scored.t, validityCaveat(scored.validity));
    if (save && !stored.save(text, &error))
        return dataError(call, QStringLiteral("تفسير ذخيره نشد."), error);
    call.out << text << '\n';
    return CliDone;
}

#ifdef VELMAR_CLI_FULL
int checkUpdate(Call &call)
{
    if (!call.positional.isEmpty())
        return usage(call.err, QStringLiteral("check-update: unexpected argument %1").arg(call.positional.first()));
    // No connection test here: the fetch itself tells.
    VersionCheck check;
    check.start(WebAddresses::load(call.folder).versionFile(), OnlineAccess().silenceLimitMs);
    const VersionCheckResult result = check.wait();
    if (result.outcome == VersionCheckResult::Outcome::Unread)
        return dataError(call, Messages::versionFileUnread(), result.error);
    const bool newer = result.outcome == VersionCheckResult::Outcome::Newer;
    if (call.flags.contains(QStringLiteral("--json"))) {
        const QJsonObject answer{{QStringLiteral("own"), UpdateVersion::own()},
                                 {QStringLiteral("latest"), result.latest},
                                 {QStringLiteral("newer"), newer}};
        call.out << QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)) << '\n';
    } else if (newer) {
        call.out << QStringLiteral("ورژن جديد نرم افزار بر روي سايت قرار گرفته است: ") << numberText(result.latest)
                 << '\n';
    } else {
        call.out << Messages::latestVersionInstalled() << '\n';
    }
    return CliDone;
}

int download(Call &call)
{
    if (call.positional.size() != 2)
        return usage(call.err, QStringLiteral("download: URL FILE"));
    FileDownloader downloader;
    const auto say = [&call](QString text) {
        call.err << text.replace(u'\r', u'\n') << '\n';
        call.err.flush();
    };
    QString shownPercent;
    QObject::connect(&downloader, &FileDownloader::DownloadEvents, say);
    QObject::connect(&downloader, &FileDownloader::DownloadErrors, say);
    QObject::connect(&downloader, &FileDownloader::DownloadProgress, [&](const QString &percent) {
        if (percent != shownPercent)
            say(percent + u'%');
        shownPercent = percent;
    });
    // Stopped by a signal, it ends as a cancel: no partial file under FILE's name.
    const StopSignals stop([&downloader](int) { downloader.Cancel(); });
    bool complete = false;
    QEventLoop loop;
    QObject::connect(&downloader, &FileDownloader::finished, &loop, [&](bool ok) {
        complete = ok;
        loop.quit();
    });
    downloader.DownloadFile(call.positional.at(0), call.positional.at(1));
    loop.exec();
    if (complete)
        return CliDone;
    return stop.received() ? 128 + stop.received() : CliRefused;
}

#endif

struct Command {
    int (*run)(Call &);
    bool needsData;
    QStringList valueOptions; // options followed by a value
    QStringList flagOptions;
    // Holds the program's single-instance guard for the whole run: refused while the program is
    // open on the folder. Other commands run beside the program and beside each other.
    bool excludesProgram = false;
};

const QHash<QString, Command> &commands()
{
    static const QHash<QString, Command> table = {
        {QStringLiteral("date"), {&printDate, false, {QStringLiteral("--format")}, {}}},
        {QStringLiteral("register"),
         {&registerOne, true,
          {QStringLiteral("--code"), QStringLiteral("--first"), QStringLiteral("--last"), QStringLiteral("--sex"),
           QStringLiteral("--age"), QStringLiteral("--marital"), QStringLiteral("--education"),
           QStringLiteral("--group"), QStringLiteral("--date"), QStringLiteral("--time")},
          {}}},
        {QStringLiteral("answers"), {&answers, true, {}, {}}},
        {QStringLiteral("import"), {&importAnswers, true, {}, {}}},
        {QStringLiteral("template"), {&writeTemplate, true, {}, {}}},
        {QStringLiteral("score"), {&score, true, {}, {QStringLiteral("--json")}}},
        {QStringLiteral("export"),
         {&exportResults, true,
          {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--group"), QStringLiteral("--dictionary")},
          {}}},
        {QStringLiteral("list"),
         {&listSubjects, true, {QStringLiteral("--group"), QStringLiteral("--first"), QStringLiteral("--last")},
          {QStringLiteral("--json")}}},
        {QStringLiteral("delete"), {&deleteOne, true, {}, {QStringLiteral("--yes")}}},
        {QStringLiteral("backup"),
         {&backUp, true, {QStringLiteral("--at"), QStringLiteral("--passphrase-file")}, {QStringLiteral("--encrypt")}}},
        {QStringLiteral("restore"),
         {&restore, true, {QStringLiteral("--passphrase-file")}, {QStringLiteral("--yes")}, true}},
        {QStringLiteral("interpret"), {&interpret, true, {}, {QStringLiteral("--saved"), QStringLiteral("--save")}}},
        {QStringLiteral("norms"),
         {&norms, true,
          {QStringLiteral("--source"), QStringLiteral("--min"), QStringLiteral("--group"), QStringLiteral("--from"),
           QStringLiteral("--to"), QStringLiteral("--dry-run")},
          {}}},
        {QStringLiteral("stats"),
         {&statistics, true, {QStringLiteral("--group"), QStringLiteral("--from"), QStringLiteral("--to")},
          {QStringLiteral("--json")}}},
#ifdef VELMAR_CLI_FULL
        {QStringLiteral("group-list"), {&groupList, true, {QStringLiteral("--group")}, {}}},
        {QStringLiteral("chart"), {&chart, true, {QStringLiteral("--look")}, {}}},
        {QStringLiteral("couple-chart"), {&coupleChart, true, {QStringLiteral("--look")}, {}}},
        {QStringLiteral("report"), {&report, true, {}, {QStringLiteral("--couple")}}},
        {QStringLiteral("docx"), {&document, true, {}, {QStringLiteral("--couple")}}},
        {QStringLiteral("check-update"), {&checkUpdate, false, {}, {QStringLiteral("--json")}}},
        {QStringLiteral("download"), {&download, false, {}, {}}},
#endif
    };
    return table;
}

} // namespace

namespace {
QString commandName(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--data" || arguments.at(i) == u"--database")
            ++i;
        else if (!arguments.at(i).startsWith(u"--"))
            return arguments.at(i);
    }
    return {};
}
} // namespace

bool cliCommandPaints(const QStringList &arguments)
{
    static const QStringList painting = {QStringLiteral("group-list"), QStringLiteral("chart"),
                                         QStringLiteral("couple-chart"), QStringLiteral("report"),
                                         QStringLiteral("docx")};
    const QString name = commandName(arguments);
    // stats draws only for its report file.
    if (name == u"stats")
        return std::any_of(arguments.cbegin(), arguments.cend(),
                           [](const QString &a) { return a.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive); });
    return painting.contains(name);
}

bool cliCommandNeedsFullCli(const QStringList &arguments)
{
    static const QStringList online = {QStringLiteral("check-update"), QStringLiteral("download")};
    return cliCommandPaints(arguments) || online.contains(commandName(arguments));
}

std::unique_ptr<QCoreApplication> cliApplication(int &argc, char **argv)
{
#ifdef VELMAR_CLI_FULL
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (cliCommandPaints(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto app = std::make_unique<QGuiApplication>(argc, argv);
        installFontSubstitutions();
        return app;
    }
#endif
    return std::make_unique<QCoreApplication>(argc, argv);
}

#ifndef VELMAR_CLI_FULL
namespace {

// velmar-cli-full beside this program (the build and a portable copy), else where the package
// installs it, found from this program's folder so that no path is compiled in.
QString fullCliPath()
{
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString beside = folder.filePath(QStringLiteral("velmar-cli-full"));
    const QString installed = QDir::cleanPath(folder.filePath(QStringLiteral(VELMAR_CLI_FULL_FROM_BIN)));
    return QFileInfo(beside).isExecutable() || !QFileInfo(installed).isExecutable() ? beside : installed;
}

// Replaces this process with velmar-cli-full on the same arguments; returns only when that
// cannot be started, with the reason on err and the data error status.
int runFullCli(QTextStream &err)
{
    const QString full = fullCliPath();
    QList<QByteArray> words{QFile::encodeName(full)};
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        words << arguments.at(i).toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv.front(), argv.data());
    err << QStringLiteral("velmar-cli-full cannot be started: %1\n%2").arg(QString::fromLocal8Bit(std::strerror(errno)), full)
        << '\n';
    return CliDataError;
}

} // namespace
#endif

int runCli(const QStringList &arguments, const QString &executableFolder, QTextStream &out, QTextStream &err)
{
#ifndef VELMAR_CLI_FULL
    if (cliCommandNeedsFullCli(arguments))
        return runFullCli(err);
#endif
    QString dataOption;
    QString databaseOption;
    QStringList args = arguments;
    while (!args.isEmpty() && args.first().startsWith(u"--")) {
        const QString option = args.takeFirst();
        if (option == u"--") {
            break; // the command follows
        } else if (option == u"--data" && !args.isEmpty() && !args.first().isEmpty()) {
            dataOption = args.takeFirst();
        } else if (option == u"--database" && !args.isEmpty() && !args.first().isEmpty()) {
            databaseOption = args.takeFirst();
            if (const int status = checkDatabaseOption(databaseOption, err); status != CliDone)
                return status;
        } else if (option == u"--help") {
            // On stdout with status 0: help2man makes the manual page from it.
            out << QString::fromLatin1(kUsage);
            return CliDone;
        } else if (option == u"--version") {
            out << QStringLiteral("velmar-cli %1.%2\n").arg(AppVersion::kMajor).arg(AppVersion::kMinor);
            return CliDone;
        } else if (option == u"--data") {
            return usage(err, QStringLiteral("--data needs a folder"));
        } else {
            return usage(err, QStringLiteral("unknown option %1").arg(option));
        }
    }
    const QString folder =
        chooseProgramFolder(executableFolder, dataOption, QProcessEnvironment::systemEnvironment());
    if (args.isEmpty())
        return usage(err);
    const QString name = args.takeFirst();
    if (name == u"database")
        return runDatabaseCommand(folder, databaseOption, args, out, err);
    const auto command = commands().constFind(name);
    if (command == commands().cend())
        return usage(err, QStringLiteral("unknown command %1").arg(name));

    Call call{folder, nullptr, {}, {}, {}, out, err};
    bool onlyPositional = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // After "--" every argument is positional; an answer sheet ("--" for two empty answers
        // first) is one wherever it stands.
        if (onlyPositional || (name == u"answers" && arg.size() == kItemCount)) {
            call.positional << arg;
        } else if (arg == u"--") {
            onlyPositional = true;
        } else if (command->valueOptions.contains(arg)) {
            if (args.isEmpty())
                return usage(err, QStringLiteral("%1: %2 needs a value").arg(name, arg));
            call.options.insert(arg, args.takeFirst());
        } else if (command->flagOptions.contains(arg)) {
            call.flags.insert(arg);
        } else if (arg.startsWith(u"--")) {
            return usage(err, QStringLiteral("%1: unknown option %2").arg(name, arg));
        } else {
            call.positional << arg;
        }
    }

    if (!command->needsData)
        return command->run(call);
    QString problem;
    if (!createProgramFolder(folder, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    SingleInstanceGuard guard(folder);
    if (command->excludesProgram && !guard.acquire())
        return refuse(err, Messages::databaseInUse());
    DataStore store(folder);
    if (!databaseOption.isEmpty())
        store.chooseDatabase(databaseOption);
    if (!prepareProgramFolder(store, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    call.store = &store;
    return command->run(call);
}

} // namespace velmar
