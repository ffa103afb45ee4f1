/*
 * Runs the database commands against the shared PostgreSQL database at a URL: connect parses the
 * URL and opens a SharedConnection, then each command initialises, upgrades or fills the schema,
 * writing messages to err and returning a CliStatus. A URL that does not parse is refused with
 * status 1; a failed connection or write is a data error with status 3.
 */
#include "cli/DatabaseCommands.h"

#include "cli/Cli.h"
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
    const std::optional<SharedAddress> address = parseDatabaseUrl(url, &message);
    if (!address) {
        err << message << '\n';
        return CliRefused;
    }
    if (!shared.open(*address, QString())) {
        err << shared.message() << '\n';
        return CliDataError;
    }
    return CliDone;
}

} // namespace

int initDatabase(const QString &url, QTextStream &out, QTextStream &err)
{
    SharedConnection shared;
    if (const int status = connect(shared, url, err); status != CliDone)
        return status;
    bool refused = false;
    QString message;
    if (!initSharedDatabase(shared.connection(), &refused, &message)) {
        err << message << '\n';
        // The callee sets refused, which chooses between status 1 and status 3.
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
    out << "upgraded to schema " << kSharedSchemaVersion << '\n';
    return CliDone;
}

int copyIntoDatabase(const QString &folder, const QString &url, QTextStream &out, QTextStream &err)
{
    QString problem;
    // The folder is created and prepared before connecting, so a bad folder is reported without
    // contacting the server.
    if (!createProgramFolder(folder, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    DataStore store(folder);
    store.chooseDatabase(QString()); // the folder's own files, whatever database.ini says
    if (!prepareProgramFolder(store, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    SharedConnection shared;
    if (const int status = connect(shared, url, err); status != CliDone)
        return status;
    // The shared schema is checked before copying; a mismatch refuses the copy with status 1 and
    // writes nothing.
    if (!shared.checkSchema()) {
        err << shared.message() << '\n';
        return CliRefused;
    }
    const SharedCopy copied = copyIntoSharedDatabase(store, shared.connection());
    switch (copied.status) {
    case SharedCopy::Status::Copied:
        out << copied.subjects << " subjects copied\n";
        return CliDone;
    case SharedCopy::Status::Refused:
        err << copied.message << '\n';
        return CliRefused;
    case SharedCopy::Status::Failed:
        break;
    }
    // Any other outcome is a failed copy: the fixed message is followed by the copy's own detail,
    // and the status is 3.
    err << QStringLiteral("داده ها در پايگاه داده مشترک نوشته نشد و چيزي از آن تغيير نکرد.\n%1").arg(copied.message) << '\n';
    return CliDataError;
}

int checkDatabaseOption(const QString &url, QTextStream &err)
{
    QString message;
    // An empty URL passes; otherwise only its form is checked, and no connection is made.
    if (!url.isEmpty() && !parseDatabaseUrl(url, &message)) {
        err << message << '\n';
        return CliRefused;
    }
    return CliDone;
}

} // namespace velmar
