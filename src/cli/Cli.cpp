#include "cli/Cli.h"
#include "cli/DatabaseCommands.h"

#include "base/AppVersion.h"
#include "base/ClockTexts.h"
#include "base/FontMap.h"
#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "base/WebAddresses.h"
#include "core/capture/AnswerImport.h"
#include "core/capture/AnswersRow.h"
#include "core/capture/AnswerTemplate.h"
#include "core/capture/KeyingTables.h"
#include "core/exports/ResultsExport.h"
#include "core/exports/StatisticsFiles.h"
#include "core/online/FileDownloader.h"
#include "core/online/OnlineAccess.h"
#include "core/online/UpdateCheck.h"
#include "core/reports/ClientReport.h"
#include "core/reports/ClinicStatisticsReport.h"
#include "core/reports/Interpretation.h"
#include "core/reports/ProfileChart.h"
#include "core/reports/ReportLayouts.h"
#include "core/reports/ReportRenderer.h"
#include "core/scoring/Factors.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/SubjectScoring.h"
#include "core/settings/ClinicDetails.h"
#include "core/settings/ProgramStart.h"
#include "core/statistics/ClinicStatistics.h"
#include "core/store/Backup.h"
#include "core/store/ChosenFile.h"
#include "core/store/DataStore.h"
#include "core/store/NormHistory.h"
#include "core/store/ProgramFolder.h"
#include "core/store/RecordSet.h"
#include "core/store/SharedDatabase.h"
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
// velmar-cli hands them over (their entries in commands() say what they need).

namespace velmar {

namespace {

// The text of --help before the commands, laid out for help2man as well (the manual page is made
// from it): "Usage:" and "or:" lines, sections ending in a colon, each description two blanks
// after its tag or on lines indented by 22. The commands follow, from their table.
const char *const kUsageHead =
    "Usage: velmar-cli [--data DIR] [--database URL] COMMAND ...\n"
    "  or:  velmar-cli COMMAND --help\n"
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
    "  --help              prints this text; after a command, that command's usage\n"
    "  --version           prints the version\n"
    "Every option that takes a value takes it as --option VALUE or --option=VALUE.\n"
    "\n"
    "Commands:\n";

struct Call {
    QString command;  // its name
    QString folder;   // the program folder
    QString database; // --database: the shared database's URL; empty: database.ini or the files
    DataStore *store; // null for commands that need no data
    QStringList positional;
    QHash<QString, QString> options;
    QSet<QString> flags;
    QTextStream &out;
    QTextStream &err;
};

// A usage error: what is wrong, and where the usage is told; no more.
int usage(QTextStream &err, const QString &problem, const QString &command = {})
{
    err << problem << '\n';
    if (command.isEmpty())
        err << "Try 'velmar-cli --help'.\n";
    else
        err << "Try 'velmar-cli " << command << " --help' or 'velmar-cli --help'.\n";
    return CliUsage;
}

int usage(Call &call, const QString &problem)
{
    return usage(call.err, problem, call.command);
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
        return usage(call, QStringLiteral("date: one day at most"));
    QDate day = QDate::currentDate();
    if (!call.positional.isEmpty()) {
        day = QDate::fromString(asciiDigits(call.positional.first()), Qt::ISODate);
        if (!day.isValid())
            return usage(call, QStringLiteral("date: not a day in the form YYYY-MM-DD: %1").arg(call.positional.first()));
    }
    bool ok = true;
    const int format = asciiDigits(call.options.value(QStringLiteral("--format"), QStringLiteral("0"))).toInt(&ok);
    if (!ok || format < 0 || format > 4)
        return usage(call, QStringLiteral("date: --format takes 0 to 4"));
    call.out << PersianDate(day, format) << '\n';
    return CliDone;
}

int registerOne(Call &call)
{
    if (!call.positional.isEmpty())
        return usage(call, QStringLiteral("register: unexpected argument %1").arg(call.positional.first()));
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
    if (result.status == RegistrationResult::Status::Unconfirmed)
        return dataError(call, Messages::registrationUnconfirmed(result.code), result.error);
    if (!result.stored())
        return dataError(call, Messages::registrationNotSaved(), result.error);
    // Registered under this code, whatever the database said of the commit; that goes to stderr.
    if (!result.error.isEmpty())
        call.err << Messages::withDetail(Messages::registrationStoredBut(result.code), result.error) << '\n';
    call.out << result.code << '\n';
    return CliDone;
}

int answers(Call &call)
{
    if (call.positional.isEmpty() || call.positional.size() > 2)
        return usage(call, QStringLiteral("answers: CODE [SHEET]"));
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

#ifdef VELMAR_CLI_FULL
// The import screen's checks and messages: a refused subject or file exits 1 with the
// message's title and text, a file read and saved exits 0 and lists the cells not taken.
int importAnswers(Call &call)
{
    if (call.positional.size() != 2)
        return usage(call, QStringLiteral("import: CODE WORKBOOK"));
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
        return usage(call, QStringLiteral("template: FILE.xlsx"));
    const WebAddresses web = WebAddresses::load(call.store->programFolder());
    QString error;
    if (!AnswerTemplate::write(*call.store, web, call.positional.first(), &error))
        return reportUnwritten(call, call.positional.first(), error);
    return CliDone;
}
#endif

int score(Call &call)
{
    if (call.positional.size() != 1)
        return usage(call, QStringLiteral("score: CODE [--json]"));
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
    for (Factor f : kFactors) {
        call.out << factorLetter(f) << '\t' << scored.shownRaw(f) << '\t' << scored.shownT(f);
        if (const QString note = scored.unansweredNote(f); !note.isEmpty())
            call.out << '\t' << note;
        call.out << '\n';
    }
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
            return usage(call, QStringLiteral("%1: %2 takes a Persian date as 1403/01/06: %3")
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

#ifdef VELMAR_CLI_FULL
int exportResults(Call &call)
{
    const QString dictionary = call.options.value(QStringLiteral("--dictionary"));
    if (call.options.contains(QStringLiteral("--dictionary"))) {
        if (!call.positional.isEmpty() || call.options.size() != 1 || dictionary.isEmpty())
            return usage(call, QStringLiteral("export: --dictionary FILE.csv|FILE.xlsx, alone"));
        QString error;
        return ResultsExport::writeDictionary(dictionary, &error) ? int(CliDone) : reportUnwritten(call, dictionary, error);
    }
    if (call.positional.size() != 1)
        return usage(call, QStringLiteral("export: FILE (.csv, .xlsx, .sav or .dta) [--from DATE] [--to DATE] [--group G]"));
    const QString path = call.positional.first();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"csv" && suffix != u"xlsx" && !StatisticsFiles::formatOf(path))
        return usage(call, QStringLiteral("export: the file must end in .csv, .xlsx, .sav or .dta"));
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
    if (outcome.repaired > 0)
        call.err << QStringLiteral("%1 متن ذخيره شده بايت هاي نادرست داشت (UTF-8 نادرست، يا U+FFFE و U+FFFF) و به جاي هر دنباله نادرست «\uFFFD» (U+FFFD) نوشته شد")
                        .arg(outcome.repaired)
                 << '\n';
    for (const auto &[variable, cells] : std::as_const(outcome.unreadable))
        call.err << QStringLiteral("%1 مقدار متغير %2 خوانده نشد و گمشده سيستمي (system-missing) نوشته شد")
                        .arg(cells)
                        .arg(variable)
                 << '\n';
    return CliDone;
}
#endif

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
        return usage(call, QStringLiteral("list: unexpected argument %1").arg(call.positional.first()));
    bool clash = false;
    const auto filter = chosenFilter(call, &clash);
    if (clash)
        return usage(call, QStringLiteral("list: one of --group, --first, --last at a time"));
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
        return usage(call, QStringLiteral("delete: CODE --yes"));
    const QString code = subjectCode(call.positional.first());
    if (code.isEmpty())
        return refuse(call.err, Messages::enterSubjectCode());
    if (!call.flags.contains(QStringLiteral("--yes")))
        return usage(call, QStringLiteral("delete: deleting cannot be undone; confirm with --yes"));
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
        return usage(call, QStringLiteral("group-list: FILE.pdf [--group G]"));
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
        return usage(call, QStringLiteral("backup: [FILE] [--at YYYY-MM-DDTHH:MM] [--encrypt --passphrase-file P]"));
    QByteArray passphrase;
    if (encrypt) {
        QString problem;
        const std::optional<QByteArray> read = readPassphrase(call, &problem);
        if (!read)
            return usage(call, QStringLiteral("backup: ") + problem);
        if (read->isEmpty())
            return refuse(call.err, Messages::emptyPassphrase());
        passphrase = *read;
    }
    QDateTime at = QDateTime::currentDateTime();
    if (call.options.contains(QStringLiteral("--at"))) {
        at = QDateTime::fromString(asciiDigits(call.options.value(QStringLiteral("--at"))), QStringLiteral("yyyy-MM-ddTHH:mm"));
        if (!at.isValid())
            return usage(call, QStringLiteral("backup: --at takes YYYY-MM-DDTHH:MM"));
    }
    QString error;
    QString target = call.positional.value(0);
    if (target.isEmpty()) {
        if (!Backup::ensureFolder(call.store->programFolder(), &error))
            return dataError(call, Messages::backupFailed(), error);
        target = QDir(Backup::folder(call.store->programFolder())).filePath(Backup::proposedName(at));
    }
    if (!backupDatabase(*call.store, target, {}, &error, passphrase))
        return dataError(call, Messages::backupFailed(), error);
    call.out << target << '\n';
    return CliDone;
}

// The clinic's shared database: made ready, or filled from this folder's own files.
int databaseCommand(Call &call)
{
    const QStringList &arguments = call.positional;
    if (arguments.size() == 2 && arguments.first() == u"copy" && call.database.isEmpty())
        return copyIntoDatabase(call.folder, arguments.at(1), call.out, call.err);
    if (arguments.size() != 1 || (arguments.first() != u"init" && arguments.first() != u"upgrade"))
        return usage(call, QStringLiteral("database: init | upgrade (with --database URL or the folder's database.ini) "
                                          "| copy URL"));
    const QString url = call.database.isEmpty() ? readDatabaseIni(call.folder) : call.database;
    if (url.isEmpty())
        return usage(call, QStringLiteral("database %1: no --database URL and no database.ini in the folder")
                               .arg(arguments.first()));
    return arguments.first() == u"init" ? initDatabase(url, call.out, call.err) : upgradeDatabase(url, call.out, call.err);
}

int restore(Call &call)
{
    if (call.positional.size() != 1)
        return usage(call, QStringLiteral("restore: FILE --yes"));
    if (!call.flags.contains(QStringLiteral("--yes")))
        return usage(call, QStringLiteral("restore: the database is replaced; confirm with --yes"));
    std::optional<RestoreNorms> norms;
    if (call.options.contains(QStringLiteral("--norms"))) {
        const QString choice = call.options.value(QStringLiteral("--norms"));
        if (choice != u"backup" && choice != u"keep")
            return usage(call, QStringLiteral("restore: --norms takes backup or keep"));
        norms = choice == u"backup" ? RestoreNorms::Backup : RestoreNorms::Keep;
    }
    RestoreOptions options;
    QString normsDiffer;
    options.chooseNorms = [&](const StoredNormTable &backup, const StoredNormTable &inUse) {
        normsDiffer = QStringLiteral("restore: the backup's norm table («%1») is not the one in use («%2»); "
                                     "choose --norms backup (the backup's) or --norms keep (the one in use)")
                          .arg(NormSource{backup.source, backup.provisional}.note(),
                               NormSource{inUse.source, inUse.provisional}.note());
        return norms;
    };
    if (call.options.contains(QStringLiteral("--passphrase-file"))) {
        QString problem;
        const std::optional<QByteArray> read = readPassphrase(call, &problem);
        if (!read)
            return usage(call, QStringLiteral("restore: ") + problem);
        options.passphrase = *read;
    }
    const RestoreResult result =
        restoreDatabase(*call.store, call.positional.first(), QDateTime::currentDateTime(), {}, options);
    switch (result.outcome) {
    case RestoreResult::Outcome::Refused:
        return refuse(call.err, Messages::withDetail(Messages::notABackup(), result.error));
    case RestoreResult::Outcome::NotDecrypted:
        return refuse(call.err, Messages::wrongPassphrase());
    case RestoreResult::Outcome::PassphraseNeeded:
        return usage(call, Messages::passphraseNeeded() + QStringLiteral(" (--passphrase-file P)"));
    case RestoreResult::Outcome::NormsUndecided:
        return usage(call, normsDiffer);
    case RestoreResult::Outcome::InUse:
        return refuse(call.err, Messages::withDetail(Messages::databaseInUse(), result.error));
    case RestoreResult::Outcome::Failed:
        return dataError(call, Messages::backupFailed(), result.error);
    case RestoreResult::Outcome::Restored:
        break;
    }
    call.out << Messages::restoredKeptIn(result.keptAs) << '\n';
    if (!result.normsError.isEmpty())
        return dataError(call, Messages::backupNormsNotUsed(), result.normsError);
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
        return usage(call, QStringLiteral("--look takes screen or print"));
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
        return usage(call, QStringLiteral("chart: CODE FILE.png|.pdf|.svg [--look screen|print]"));
    SubjectScoring scored;
    if (const int status = scoreFor(call, call.positional.at(0), NormTable::load(*call.store), &scored))
        return status;
    return drawChart(call, ClientReport::chartOf(scored), call.positional.at(1));
}

int coupleChart(Call &call)
{
    if (call.positional.size() != 3 || !isChartFile(call.positional.at(2)))
        return usage(call, QStringLiteral("couple-chart: CODE1 CODE2 FILE.png|.pdf|.svg [--look screen|print]"));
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
        return dataError(call, Messages::savedInterpretationUnread(), error);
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
        return usage(call, QStringLiteral("CODE FILE%1 | --couple CODE1 CODE2 FILE%1").arg(suffix));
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
        return usage(call, QStringLiteral("stats: [--group G] [--from DATE] [--to DATE] [--json] [FILE.pdf]"));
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
        return usage(call, QStringLiteral("norms derive: --source TEXT [--min N, 2 or more] [--group G] [--from DATE] "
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
    if (!loadDerivedNorms(*call.store, *derived, source, QDateTime::currentDateTime(), &refused, &problem))
        return refused ? refuse(call.err, problem) : dataError(call, Messages::normsNotSaved(), problem);
    call.out << NormSource{source, false}.note() << '\n';
    return CliDone;
}

// The history of norm tables: number, "*" for the one in use (else "-"), when it was made, its
// rows and its source, a line each; or as JSON.
int normsHistory(Call &call)
{
    QList<NormHistory::Entry> entries;
    QString error;
    if (!NormHistory::list(*call.store, &entries, &error))
        return dataError(call, Messages::readFailed(), error);
    QJsonArray rows;
    for (const NormHistory::Entry &e : std::as_const(entries)) {
        const QString note = NormSource{e.table.source, e.table.provisional}.note();
        if (call.flags.contains(QStringLiteral("--json")))
            rows.append(QJsonObject{{QStringLiteral("number"), e.number},
                                    {QStringLiteral("inUse"), e.inUse},
                                    {QStringLiteral("made"), e.made.isEmpty() ? QJsonValue() : QJsonValue(e.made)},
                                    {QStringLiteral("rows"), int(e.table.rows.size())},
                                    {QStringLiteral("source"), e.table.source},
                                    {QStringLiteral("provisional"), e.table.provisional}});
        else
            call.out << e.number << '\t' << (e.inUse ? "*" : "-") << '\t' << e.madeText() << '\t' << e.table.rows.size()
                     << '\t' << note << '\n';
    }
    if (call.flags.contains(QStringLiteral("--json")))
        call.out << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)) << '\n';
    return CliDone;
}

int useNorms(Call &call)
{
    bool whole = false;
    const int number = asciiDigits(call.positional.at(1)).toInt(&whole);
    if (!whole || number < 1)
        return usage(call, QStringLiteral("norms use: N, a number that norms history lists"));
    QString error;
    switch (NormHistory::use(*call.store, number, &error)) {
    case NormHistory::Use::NoSuchTable:
        return refuse(call.err, QStringLiteral("جدول هنجار شماره %1 در فهرست جدول هاي هنجار نيست؛ جدول در حال استفاده "
                                               "دست نخورد.")
                                    .arg(number));
    case NormHistory::Use::Failed:
        return dataError(call, Messages::normsNotSaved(), error);
    case NormHistory::Use::Done:
        break;
    }
    call.out << NormTable::load(*call.store).source().note() << '\n';
    return CliDone;
}

int norms(Call &call)
{
    const QString what = call.positional.value(0);
    for (const char *option : {"--min", "--group", "--from", "--to", "--dry-run"})
        if (what != u"derive" && call.options.contains(QString::fromLatin1(option)))
            return usage(call, QStringLiteral("norms: %1 belongs to norms derive").arg(QString::fromLatin1(option)));
    if (what != u"history" && call.flags.contains(QStringLiteral("--json")))
        return usage(call, QStringLiteral("norms: --json belongs to norms history"));
    if (what == u"history" && call.positional.size() == 1)
        return normsHistory(call);
    if (what == u"use" && call.positional.size() == 2)
        return useNorms(call);
    if (what == u"import" && call.positional.size() == 2) {
        if (!call.options.contains(QStringLiteral("--source")))
            return usage(call, QStringLiteral("norms import: FILE.csv --source TEXT"));
        bool refused = false;
        QString problem;
        if (importNorms(*call.store, call.positional.at(1), call.options.value(QStringLiteral("--source")),
                        QDateTime::currentDateTime(), &refused, &problem))
            return CliDone;
        return refused ? refuse(call.err, problem) : dataError(call, Messages::normsNotSaved(), problem);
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
    return usage(call, QStringLiteral("norms: import FILE.csv --source TEXT | show | export FILE.csv | history | use N | "
                                      "derive --source TEXT"));
}

int interpret(Call &call)
{
    const bool saved = call.flags.contains(QStringLiteral("--saved"));
    const bool save = call.flags.contains(QStringLiteral("--save"));
    if (call.positional.size() != 1 || (saved && save))
        return usage(call, QStringLiteral("interpret: CODE [--saved | --save]"));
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
            return dataError(call, Messages::savedInterpretationUnread(), error);
    }
    const QString text = Interpretation::build(scored);
    if (save && !stored.save(text, &error))
        return dataError(call, Messages::interpretationNotSaved(), error);
    call.out << text << '\n';
    return CliDone;
}

#ifdef VELMAR_CLI_FULL
int checkUpdate(Call &call)
{
    if (!call.positional.isEmpty())
        return usage(call, QStringLiteral("check-update: unexpected argument %1").arg(call.positional.first()));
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
        return usage(call, QStringLiteral("download: URL FILE"));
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

// What a command needs beyond velmar-cli, which loads neither Qt's GUI nor its network library
// nor the libraries of file formats (libzip, libxlsxwriter, ReadStat, and the crypto library they
// bring): velmar-cli-full runs the commands that go online, read or write workbooks and statistics
// files, or draw, drawing in a GUI application that never shows a window.
enum class Needs {
    Core,
    Network,
    FileFormats,
    Fonts,
    FontsForPdf, // fonts only when an argument names a .pdf file (stats' report)
};

// One way of calling a command, as --help tells it.
struct Form {
    const char *usage; // the command line, wrapped by the help text
    const char *does;  // its lines as --help shows them, each indented by 22
};

// Only velmar-cli-full holds the commands that go online or draw.
#ifdef VELMAR_CLI_FULL
#define VELMAR_FULL_CLI_ONLY(handler) (&(handler))
#else
#define VELMAR_FULL_CLI_ONLY(handler) nullptr
#endif

struct Command {
    QString name;
    std::vector<Form> forms;
    int (*run)(Call &) = nullptr; // null in velmar-cli for what it hands to velmar-cli-full
    Needs needs = Needs::Core;
    bool needsData = true;
    QStringList valueOptions = {}; // options followed by a value
    QStringList flagOptions = {};
    // Holds the program's single-instance guard for the whole run: refused while the program is
    // open on the folder. Other commands run beside the program and beside each other.
    bool excludesProgram = false;
};

// Every command, in the order --help lists them. A new command is one more entry here.
const std::vector<Command> &commands()
{
    using namespace Qt::StringLiterals;
    static const std::vector<Command> table = {
        {.name = u"date"_s,
         .forms = {{"date [YYYY-MM-DD] [--format 0..4]", "the Persian date of that day (today by default)"}},
         .run = &printDate,
         .needsData = false,
         .valueOptions = {u"--format"_s}},
        {.name = u"register"_s,
         .forms = {{"register --first F --last L --sex S --age A --group G --marital M --education E "
                    "[--code C] [--date D] [--time T]",
                    "registers a subject (without --code, the next free code); prints\n"
                    "the code. The code at most 20 characters, names and education\n"
                    "100; D a Persian date as 1403/01/06, T as 09:05:07 (24 hours). A\n"
                    "commit the database reported as failed that the file holds all\n"
                    "the same is registered, and what was reported goes to stderr"}},
         .run = &registerOne,
         .valueOptions = {u"--code"_s, u"--first"_s, u"--last"_s, u"--sex"_s, u"--age"_s, u"--marital"_s,
                          u"--education"_s, u"--group"_s, u"--date"_s, u"--time"_s}},
        {.name = u"answers"_s,
         .forms = {{"answers CODE [SHEET]", "stores 60 sheet codes (0-5, '-' for empty; 0 stores empty), or\n"
                                            "prints them; '--' before the arguments is allowed everywhere"}},
         .run = &answers},
        {.name = u"import"_s,
         .forms = {{"import CODE WORKBOOK", "stores the answers of a filled answer template (.xlsx, .xls or\n"
                                            ".ods); lists the cells that held no answer 0 to 5"}},
         .run = VELMAR_FULL_CLI_ONLY(importAnswers),
         .needs = Needs::FileFormats},
        {.name = u"template"_s,
         .forms = {{"template FILE.xlsx", "writes the answer template to fill in with a spreadsheet program"}},
         .run = VELMAR_FULL_CLI_ONLY(writeTemplate),
         .needs = Needs::FileFormats},
        {.name = u"score"_s,
         .forms = {{"score CODE [--json]", "unanswered items, raw scores (stored), T scores and the\n"
                                           "description line"}},
         .run = &score,
         .flagOptions = {u"--json"_s}},
        {.name = u"export"_s,
         .forms = {{"export FILE [--from DATE] [--to DATE] [--group G]",
                    "every subject's details, answers, raw and T scores, validity\n"
                    "indicators and the norms' source (.csv or .xlsx); only those\n"
                    "registered from/to a Persian date (1403/01/06, both included), or\n"
                    "of one group. FILE.sav (SPSS, PSPP) or FILE.dta (Stata) holds the\n"
                    "same rows with Persian variable and value labels, numbers as\n"
                    "numbers, answers also as given (R1..R60) and the registration\n"
                    "day as a date (RegDate); texts that are no number are counted on\n"
                    "stderr and written as system-missing"},
                   {"export --dictionary FILE.csv|FILE.xlsx", "names every variable of every export format: its .csv/.xlsx\n"
                                                             "column, its .sav/.dta variable and what it holds"}},
         .run = VELMAR_FULL_CLI_ONLY(exportResults),
         .needs = Needs::FileFormats,
         .valueOptions = {u"--from"_s, u"--to"_s, u"--group"_s, u"--dictionary"_s}},
        {.name = u"list"_s,
         .forms = {{"list [--group G | --first F | --last L] [--json]",
                    "the registered subjects in stored order (code, first and last\n"
                    "name, group)"}},
         .run = &listSubjects,
         .valueOptions = {u"--group"_s, u"--first"_s, u"--last"_s},
         .flagOptions = {u"--json"_s}},
        {.name = u"delete"_s,
         .forms = {{"delete CODE --yes", "deletes a subject with its answers and saved interpretation"}},
         .run = &deleteOne,
         .flagOptions = {u"--yes"_s}},
        {.name = u"group-list"_s,
         .forms = {{"group-list FILE.pdf [--group G]", "the numbered list of all subjects, or of one group, as PDF"}},
         .run = VELMAR_FULL_CLI_ONLY(groupList),
         .needs = Needs::Fonts,
         .valueOptions = {u"--group"_s}},
        {.name = u"backup"_s,
         .forms = {{"backup [FILE] [--at YYYY-MM-DDTHH:MM] [--encrypt --passphrase-file P]",
                    "copies the subjects database (by default to the proposed name in\n"
                    "Back); prints the path written. --encrypt writes it encrypted\n"
                    "with the first line of P (- reads standard input)"}},
         .run = &backUp,
         .valueOptions = {u"--at"_s, u"--passphrase-file"_s},
         .flagOptions = {u"--encrypt"_s}},
        {.name = u"chart"_s,
         .forms = {{"chart CODE FILE [--look screen|print]",
                    "the subject scored as score does, its profile chart as .png, .pdf\n"
                    "or .svg"}},
         .run = VELMAR_FULL_CLI_ONLY(chart),
         .needs = Needs::Fonts,
         .valueOptions = {u"--look"_s}},
        {.name = u"couple-chart"_s,
         .forms = {{"couple-chart CODE1 CODE2 FILE [--look screen|print]",
                    "two subjects' profiles on one chart, the first black, the second\n"
                    "green"}},
         .run = VELMAR_FULL_CLI_ONLY(coupleChart),
         .needs = Needs::Fonts,
         .valueOptions = {u"--look"_s}},
        {.name = u"report"_s,
         .forms = {{"report CODE FILE.pdf | report --couple CODE1 CODE2 FILE.pdf",
                    "the one-page report as the chart screen prints it"}},
         .run = VELMAR_FULL_CLI_ONLY(report),
         .needs = Needs::Fonts,
         .flagOptions = {u"--couple"_s}},
        {.name = u"docx"_s,
         .forms = {{"docx CODE FILE.docx | docx --couple CODE1 CODE2 FILE.docx",
                    "the Word document as the chart screen exports it"}},
         .run = VELMAR_FULL_CLI_ONLY(document),
         .needs = Needs::Fonts,
         .flagOptions = {u"--couple"_s}},
        {.name = u"norms"_s,
         .forms = {{"norms import FILE.csv --source TEXT | norms show | norms export FILE.csv",
                    "the clinic's own norm table (header\n"
                    "Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF, raw scores 0..48 once each,\n"
                    "T scores whole numbers from -100 to 200: an optional '-' and 1 to\n"
                    "3 digits; a file of at most 1 MB) with its source, or the table in\n"
                    "use"},
                   {"norms derive --source TEXT [--min N] [--group G] [--from DATE] [--to DATE] [--dry-run FILE.csv]",
                    "norms from the clinic's own clients (as stats chooses them),\n"
                    "T = 50 + 10 (raw - mean) / SD per sex, rounded halves away from\n"
                    "zero; refused (1) with fewer than N (100) of either sex.\n"
                    "--dry-run writes the table and loads nothing"},
                   {"norms history [--json] | norms use N",
                    "every norm table the clinic has used, kept in the subjects\n"
                    "database (backups carry it): number, * for the one in use, when\n"
                    "it was made, rows, source; use N puts table N in use again\n"
                    "(1: no such number)"}},
         .run = &norms,
         .valueOptions = {u"--source"_s, u"--min"_s, u"--group"_s, u"--from"_s, u"--to"_s, u"--dry-run"_s},
         .flagOptions = {u"--json"_s}},
        {.name = u"stats"_s,
         .forms = {{"stats [--group G] [--from DATE] [--to DATE] [--json] [FILE.pdf]",
                    "the inventory among the clinic's clients: subjects with 60\n"
                    "answers and no validity warning; per factor n, mean and SD, by\n"
                    "sex, Cronbach's alpha, each item's mean and corrected item-total\n"
                    "correlation (weak ones marked); FILE.pdf also writes them as a\n"
                    "report with histograms"}},
         .run = &statistics,
         .needs = Needs::FontsForPdf,
         .valueOptions = {u"--group"_s, u"--from"_s, u"--to"_s},
         .flagOptions = {u"--json"_s}},
        {.name = u"interpret"_s,
         .forms = {{"interpret CODE [--saved | --save]",
                    "the new interpretation of the subject's T scores; --saved prints\n"
                    "the saved one, --save stores the new one as the saved\n"
                    "interpretation"}},
         .run = &interpret,
         .flagOptions = {u"--saved"_s, u"--save"_s}},
        {.name = u"restore"_s,
         .forms = {{"restore FILE --yes [--passphrase-file P] [--norms backup|keep]",
                    "puts a backup in place of the subjects database, keeping the\n"
                    "replaced one in Back; prints the path it was kept under. An\n"
                    "encrypted backup needs its passphrase (2 without one, 1 when it\n"
                    "is wrong). When the norm table in use at the backup differs from\n"
                    "the one in use, --norms says which stays in use (2 without it).\n"
                    "Refused (1) while the program is open on the folder"}},
         .run = &restore,
         .valueOptions = {u"--passphrase-file"_s, u"--norms"_s},
         .flagOptions = {u"--yes"_s},
         .excludesProgram = true},
        {.name = u"database"_s,
         .forms = {{"database init", "makes the tables and shipped rows in the empty shared database\n"
                                     "of --database (1: it has them already)"},
                   {"database copy URL", "copies the folder's own data into the shared database at URL,\n"
                                         "which holds no subjects yet, in one transaction (1: codes that\n"
                                         "occur twice are listed and nothing is copied)"},
                   {"database upgrade", "brings the shared database of --database, made by the version\n"
                                        "before, to this version's tables in one transaction (1: it is\n"
                                        "current, or another workstation is writing)"}},
         .run = &databaseCommand,
         .needsData = false},
        {.name = u"check-update"_s,
         .forms = {{"check-update [--json]", "whether the maker's site holds a newer version (3: the version\n"
                                             "file cannot be fetched)"}},
         .run = VELMAR_FULL_CLI_ONLY(checkUpdate),
         .needs = Needs::Network,
         .needsData = false,
         .flagOptions = {u"--json"_s}},
        {.name = u"download"_s,
         .forms = {{"download URL FILE", "downloads URL into FILE, progress on stderr; FILE appears only\n"
                                         "when whole. A download that is cut, that gets fewer than 1,024\n"
                                         "bytes in 30 s, or that an interrupt or SIGTERM stops (130 or\n"
                                         "143) leaves no FILE; when the server names the file by an ETag\n"
                                         "or a date, what came (with a .validator) as FILE.part-… is kept\n"
                                         "so that the next download can resume"}},
         .run = VELMAR_FULL_CLI_ONLY(download),
         .needs = Needs::Network,
         .needsData = false},
    };
    return table;
}

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

// The help text's entry of one form: the usage line wrapped before an option or a choice (an
// option stays with its value), its description after it, both indented by 22 past the first
// line (on the tag's line when the tag leaves room).
QString helpEntry(const Form &form)
{
    constexpr qsizetype kIndent = 22;
    constexpr qsizetype kWidth = 79;
    static const QRegularExpression breakable(QStringLiteral(" (?=[-[|])"));
    QStringList lines{QStringLiteral("  ")};
    for (const QString &word : QString::fromUtf8(form.usage).split(breakable)) {
        QString &line = lines.last();
        if (line.trimmed().isEmpty())
            line += word;
        else if (line.size() + 1 + word.size() <= kWidth)
            line += u' ' + word;
        else
            lines << QString(kIndent, u' ') + word;
    }
    QStringList does = QString::fromUtf8(form.does).split(u'\n');
    if (lines.size() == 1 && lines.first().size() + 2 <= kIndent)
        lines.first() = lines.first().leftJustified(kIndent) + does.takeFirst();
    for (const QString &line : std::as_const(does))
        lines << QString(kIndent, u' ') + line;
    return lines.join(u'\n') + u'\n';
}

QString helpText()
{
    QString text = QString::fromLatin1(kUsageHead);
    for (const Command &command : commands())
        for (const Form &form : command.forms)
            text += helpEntry(form);
    return text;
}

// `velmar-cli COMMAND --help`: the command's usage and what it does.
QString commandHelp(const Command &command)
{
    QString text;
    const QString program = command.needsData ? QStringLiteral("velmar-cli [--data DIR] ") : QStringLiteral("velmar-cli ");
    for (const Form &form : command.forms) {
        text += (text.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("  or:  ")) + program
                + QString::fromUtf8(form.usage) + u'\n';
        for (const QString &line : QString::fromUtf8(form.does).split(u'\n'))
            text += QStringLiteral("    ") + line + u'\n';
    }
    return text;
}

// A command line (without the program name) up to its command: the options before it.
struct Leading {
    enum class Ask { Command, Help, Version };
    Ask ask = Ask::Command;
    QString dataFolder;
    QString database;
    QString problem;  // a usage error
    QStringList rest; // the command and its arguments
};

Leading readLeading(QStringList args)
{
    Leading read;
    while (!args.isEmpty() && args.first().startsWith(u"--")) {
        const QString option = args.takeFirst();
        if (option == u"--")
            break; // the command follows
        if (option == u"--data" || option.startsWith(u"--data=")) {
            read.dataFolder = option == u"--data" ? (args.isEmpty() ? QString() : args.takeFirst()) : option.mid(7);
            if (read.dataFolder.isEmpty()) {
                read.problem = QStringLiteral("--data needs a folder");
                return read;
            }
        } else if (option == u"--database" || option.startsWith(u"--database=")) {
            read.database = option == u"--database" ? (args.isEmpty() ? QString() : args.takeFirst()) : option.mid(11);
            if (read.database.isEmpty()) {
                read.problem = QStringLiteral("--database needs a URL");
                return read;
            }
        } else if (option == u"--help") {
            read.ask = Leading::Ask::Help;
            return read;
        } else if (option == u"--version") {
            read.ask = Leading::Ask::Version;
            return read;
        } else {
            read.problem = QStringLiteral("unknown option %1").arg(option);
            return read;
        }
    }
    read.rest = args;
    return read;
}

// --help among a command's own arguments (not after "--").
bool asksCommandHelp(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == u"--")
            return false;
        if (argument == u"--help")
            return true;
    }
    return false;
}

// The command a command line runs, when it runs one (not its help); null otherwise.
const Command *commandToRun(const QStringList &arguments)
{
    const Leading read = readLeading(arguments);
    if (read.ask != Leading::Ask::Command || !read.problem.isEmpty() || read.rest.isEmpty())
        return nullptr;
    const QStringList commandArguments = read.rest.mid(1);
    return asksCommandHelp(commandArguments) ? nullptr : findCommand(read.rest.first());
}

bool drawsWithFonts(const QStringList &arguments)
{
    const Command *command = commandToRun(arguments);
    if (!command)
        return false;
    if (command->needs == Needs::FontsForPdf)
        return std::any_of(arguments.cbegin(), arguments.cend(),
                           [](const QString &a) { return a.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive); });
    return command->needs == Needs::Fonts;
}

} // namespace

std::unique_ptr<QCoreApplication> cliApplication(int &argc, char **argv)
{
#ifdef VELMAR_CLI_FULL
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (drawsWithFonts(arguments)) {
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

bool needsFullCli(const QStringList &arguments)
{
    const Command *command = commandToRun(arguments);
    return command
           && (command->needs == Needs::Network || command->needs == Needs::FileFormats || drawsWithFonts(arguments));
}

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
    const Leading leading = readLeading(arguments);
    if (!leading.problem.isEmpty())
        return usage(err, leading.problem);
    switch (leading.ask) {
    case Leading::Ask::Help:
        // On stdout with status 0: help2man makes the manual page from it.
        out << helpText();
        return CliDone;
    case Leading::Ask::Version:
        out << QStringLiteral("velmar-cli %1.%2\n").arg(AppVersion::kMajor).arg(AppVersion::kMinor);
        return CliDone;
    case Leading::Ask::Command:
        break;
    }
    QStringList args = leading.rest;
    if (args.isEmpty())
        return usage(err, QStringLiteral("Usage: velmar-cli [--data DIR] [--database URL] COMMAND ..."));
    const QString name = args.takeFirst();
    const Command *command = findCommand(name);
    if (!command)
        return usage(err, QStringLiteral("unknown command %1").arg(name));
    if (asksCommandHelp(args)) {
        out << commandHelp(*command);
        return CliDone;
    }
#ifndef VELMAR_CLI_FULL
    if (needsFullCli(arguments))
        return runFullCli(err);
#endif
    Q_ASSERT(command->run);
    if (!leading.database.isEmpty())
        if (const int status = checkDatabaseOption(leading.database, err); status != CliDone)
            return status;

    const QString folder =
        chooseProgramFolder(executableFolder, leading.dataFolder, QProcessEnvironment::systemEnvironment());
    Call call{name, folder, leading.database, nullptr, {}, {}, {}, out, err};
    bool onlyPositional = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // After "--" every argument is positional; an answer sheet ("--" for two empty answers
        // first) is one wherever it stands.
        if (onlyPositional || (name == u"answers" && arg.size() == kItemCount)) {
            call.positional << arg;
            continue;
        }
        if (arg == u"--") {
            onlyPositional = true;
            continue;
        }
        if (!arg.startsWith(u"--")) {
            call.positional << arg;
            continue;
        }
        // --option VALUE, or --option=VALUE
        const qsizetype equals = arg.indexOf(u'=');
        const QString option = equals < 0 ? arg : arg.first(equals);
        if (command->valueOptions.contains(option)) {
            if (equals < 0 && args.isEmpty())
                return usage(call, QStringLiteral("%1: %2 needs a value").arg(name, option));
            call.options.insert(option, equals < 0 ? args.takeFirst() : arg.sliced(equals + 1));
        } else if (command->flagOptions.contains(option)) {
            if (equals >= 0)
                return usage(call, QStringLiteral("%1: %2 takes no value").arg(name, option));
            call.flags.insert(option);
        } else {
            return usage(call, QStringLiteral("%1: unknown option %2").arg(name, option));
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
    if (!leading.database.isEmpty())
        store.chooseDatabase(leading.database);
    if (!prepareProgramFolder(store, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    call.store = &store;
    return command->run(call);
}

} // namespace velmar
