/*
 * Implements the database command, which runs init, upgrade and copy against the shared PostgreSQL
 * database, and checkDatabaseOption for --database. init and upgrade take their URL from
 * --database or else the folder's database.ini. copy takes the URL as its argument and is accepted
 * only without --database. All three connect through connect, which refuses a URL that cannot be
 * parsed and reports a failed connection as a data error. The core functions' refused flag then
 * chooses between CliRefused and CliDataError.
 */
#include "cli/commands/Commands.h"

#include "core/settings/ProgramStart.h"
#include "core/store/DataStore.h"
#include "core/store/ProgramFolder.h"
#include "core/store/SharedDatabase.h"

#include <QTextStream>

namespace velmar {

namespace {

// Connects as libpq's environment and ~/.pgpass allow; the command line never takes a password.
int connect(SharedConnection &shared, const QString &url, QTextStream &err)
{
    QString message;
    // A URL that cannot be parsed is refused with the parser's message.
    const std::optional<SharedAddress> address = parseDatabaseUrl(url, &message);
    if (!address) {
        err << message << '\n';
        return CliRefused;
    }
    // A parsed URL that still fails to open is a data error, not a refusal.
    if (!shared.open(*address, QString())) {
        err << shared.message() << '\n';
        return CliDataError;
    }
    return CliDone;
}

int initDatabase(const QString &url, QTextStream &out, QTextStream &err)
{
    SharedConnection shared;
    if (const int status = connect(shared, url, err); status != CliDone)
        return status;
    // refused is set when init declines, as in the help text's case of a database that already has
    // the tables.
    bool refused = false;
    QString message;
    if (!initSharedDatabase(shared.connection(), &refused, &message)) {
        err << message << '\n';
        return refused ? CliRefused : CliDataError;
    }
    out << "initialised\n";
    return CliDone;
}

int upgradeDatabase(const QString &url, QTextStream &out, QTextStream &err)
{
    SharedConnection shared;
    if (const int status = connect(shared, url, err); status != CliDone)
        return status;
    bool refused = false;
    QString message;
    if (!upgradeSharedDatabase(shared.connection(), &refused, &message)) {
        err << message << '\n';
        return refused ? CliRefused : CliDataError;
    }
    // On success the schema version this build knows is printed.
    out << "upgraded to schema " << kSharedSchemaVersion << '\n';
    return CliDone;
}

int copyIntoDatabase(const QString &folder, const QString &url, QTextStream &out, QTextStream &err)
{
    QString problem;
    // The folder is made ready before the DataStore opens it, and a failure there is a data error.
    if (!createProgramFolder(folder, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    DataStore store(folder);
    // The empty choice comes before prepareProgramFolder, so preparation works on the local files
    // being copied.
    store.chooseDatabase(QString()); // the folder's own files, whatever database.ini says
    if (!prepareProgramFolder(store, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    SharedConnection shared;
    if (const int status = connect(shared, url, err); status != CliDone)
        return status;
    // A shared database whose schema does not check out is refused before anything is copied.
    if (!shared.checkSchema()) {
        err << shared.message() << '\n';
        return CliRefused;
    }
    // copied.subjects is the count printed on success.
    const SharedCopy copied = copyIntoSharedDatabase(store, shared.connection());
    switch (copied.status) {
    case SharedCopy::Status::Copied:
        out << copied.subjects << " subjects copied\n";
        return CliDone;
    case SharedCopy::Status::Refused:
        err << copied.message << '\n';
        return CliRefused;
    case SharedCopy::Status::Failed:
        // Failed leaves the switch and is reported after it: the fixed text, then copied.message
        // on the next line.
        break;
    }
    err << QStringLiteral("داده ها در پايگاه داده مشترک نوشته نشد و چيزي از آن تغيير نکرد.\n%1").arg(copied.message) << '\n';
    return CliDataError;
}

// The clinic's shared database: made ready, or filled from this folder's own files.
int databaseCommand(Call &call)
{
    const QStringList &arguments = call.positional;
    // copy is taken only without --database; with it, "copy URL" falls through to the usage
    // message below.
    if (arguments.size() == 2 && arguments.first() == u"copy" && call.database.isEmpty())
        return copyIntoDatabase(call.folder, arguments.at(1), call.out, call.err);
    if (arguments.size() != 1 || (arguments.first() != u"init" && arguments.first() != u"upgrade"))
        return usage(call, QStringLiteral("database: init | upgrade (with --database URL or the folder's database.ini) "
                                          "| copy URL"));
    // --database wins over database.ini, and an empty result from both is a usage error.
    const QString url = call.database.isEmpty() ? readDatabaseIni(call.folder) : call.database;
    if (url.isEmpty())
        return usage(call, QStringLiteral("database %1: no --database URL and no database.ini in the folder")
                               .arg(arguments.first()));
    return arguments.first() == u"init" ? initDatabase(url, call.out, call.err) : upgradeDatabase(url, call.out, call.err);
}

} // namespace

int checkDatabaseOption(const QString &url, QTextStream &err)
{
    QString message;
    // An empty URL means no --database was given and passes.
    if (!url.isEmpty() && !parseDatabaseUrl(url, &message)) {
        err << message << '\n';
        return CliRefused;
    }
    return CliDone;
}

std::vector<Command> databaseCommands()
{
    using namespace Qt::StringLiterals;
    // The row sets needsData false; only copy opens the folder's data, and it does so itself.
    return {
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
    };
}

} // namespace velmar
