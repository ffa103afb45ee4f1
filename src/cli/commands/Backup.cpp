/*
 * Runs backup and restore and lists their table rows. Both read a passphrase through
 * readPassphrase, from a file or standard input. backup needs --encrypt and --passphrase-file
 * together. restore needs --yes, and its chooseNorms callback records a message and returns the
 * --norms choice, so that message becomes the usage text when the norm tables differ and no choice
 * was given.
 */
#include "cli/commands/Commands.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "core/scoring/NormTable.h"
#include "core/store/Backup.h"
#include "core/store/ChosenFile.h"
#include "core/store/DataStore.h"
#include "core/store/NormHistory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <optional>

namespace velmar {

namespace {

// The first line of the file the option names, or of standard input for "-"; never an
// argument, which any user of the machine could read.
std::optional<QByteArray> readPassphrase(Call &call, QString *problem)
{
    // Both callers reach here only when --passphrase-file was given.
    const QString path = call.options.value(QStringLiteral("--passphrase-file"));
    QFile file;
    QString error;
    // The 64 KiB cap limits both the file openChosenFile accepts and the line that is read.
    constexpr qint64 kLongest = 64LL * 1024;
    // "-" reads standard input; any other path goes through openChosenFile. The problem text names
    // the path, with openChosenFile's error or, failing that, QFile's own.
    if (path == u"-" ? !file.open(stdin, QIODevice::ReadOnly)
                     : openChosenFile(file, path, kLongest, &error) != ChosenFileOpen::Opened) {
        *problem = QStringLiteral("%1: %2").arg(path, error.isEmpty() ? file.errorString() : error);
        return std::nullopt;
    }
    // Only the first line is used, and a longer line is cut at the cap.
    QByteArray line = file.readLine(kLongest);
    // Every trailing CR and LF is stripped, so "secret\r\n" becomes "secret".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

int backUp(Call &call)
{
    const bool encrypt = call.flags.contains(QStringLiteral("--encrypt"));
    // --encrypt without a passphrase file, or a passphrase file without --encrypt, is a usage
    // error, as is more than one FILE.
    if (call.positional.size() > 1 || encrypt != call.options.contains(QStringLiteral("--passphrase-file")))
        return usage(call, QStringLiteral("backup: [FILE] [--at YYYY-MM-DDTHH:MM] [--encrypt --passphrase-file P]"));
    QByteArray passphrase;
    if (encrypt) {
        QString problem;
        const std::optional<QByteArray> read = readPassphrase(call, &problem);
        if (!read)
            return usage(call, QStringLiteral("backup: ") + problem);
        // A readable but empty first line is refused rather than treated as a usage error.
        if (read->isEmpty())
            return refuse(call.err, Messages::emptyPassphrase());
        passphrase = *read;
    }
    QDateTime at = QDateTime::currentDateTime();
    if (call.options.contains(QStringLiteral("--at"))) {
        // --at passes through asciiDigits and must match yyyy-MM-ddTHH:mm exactly; anything else
        // is a usage error.
        at = QDateTime::fromString(asciiDigits(call.options.value(QStringLiteral("--at"))), QStringLiteral("yyyy-MM-ddTHH:mm"));
        if (!at.isValid())
            return usage(call, QStringLiteral("backup: --at takes YYYY-MM-DDTHH:MM"));
    }
    QString error;
    QString target = call.positional.value(0);
    // Without FILE the Back folder is made and the name comes from proposedName(at); with an
    // explicit FILE, --at is parsed but unused.
    if (target.isEmpty()) {
        if (!Backup::ensureFolder(call.store->programFolder(), &error))
            return dataError(call, Messages::backupFailed(), error);
        target = QDir(Backup::folder(call.store->programFolder())).filePath(Backup::proposedName(at));
    }
    // Without --encrypt, passphrase stays empty.
    if (!backupDatabase(*call.store, target, {}, &error, passphrase))
        return dataError(call, Messages::backupFailed(), error);
    // The written path goes to stdout so a caller can pick it up.
    call.out << target << '\n';
    return CliDone;
}

int restore(Call &call)
{
    if (call.positional.size() != 1)
        return usage(call, QStringLiteral("restore: FILE --yes"));
    // The --yes check comes before any file or passphrase is read.
    if (!call.flags.contains(QStringLiteral("--yes")))
        return usage(call, QStringLiteral("restore: the database is replaced; confirm with --yes"));
    // norms stays empty without --norms; any value other than backup or keep is a usage error.
    std::optional<RestoreNorms> norms;
    if (call.options.contains(QStringLiteral("--norms"))) {
        const QString choice = call.options.value(QStringLiteral("--norms"));
        if (choice != u"backup" && choice != u"keep")
            return usage(call, QStringLiteral("restore: --norms takes backup or keep"));
        norms = choice == u"backup" ? RestoreNorms::Backup : RestoreNorms::Keep;
    }
    RestoreOptions options;
    QString normsDiffer;
    // Called with the backup's and the current norm tables. It records a message naming both
    // sources and returns the user's choice, which is empty without --norms.
    options.chooseNorms = [&](const StoredNormTable &backup, const StoredNormTable &inUse) {
        normsDiffer = QStringLiteral("restore: the backup's norm table («%1») is not the one in use («%2»); "
                                     "choose --norms backup (the backup's) or --norms keep (the one in use)")
                          .arg(NormSource{backup.source, backup.provisional}.note(),
                               NormSource{inUse.source, inUse.provisional}.note());
        return norms;
    };
    // The passphrase is optional here; an encrypted backup restored without one ends as
    // PassphraseNeeded.
    if (call.options.contains(QStringLiteral("--passphrase-file"))) {
        QString problem;
        const std::optional<QByteArray> read = readPassphrase(call, &problem);
        if (!read)
            return usage(call, QStringLiteral("restore: ") + problem);
        options.passphrase = *read;
    }
    const RestoreResult result =
        restoreDatabase(*call.store, call.positional.first(), QDateTime::currentDateTime(), {}, options);
    // Outcomes map to exit kinds: Refused, NotDecrypted and InUse refuse; PassphraseNeeded and
    // NormsUndecided are usage errors; Failed is a data error.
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
    // The kept path is printed even when a norms error follows, because the database has already
    // been replaced.
    call.out << Messages::restoredKeptIn(result.keptAs) << '\n';
    if (!result.normsError.isEmpty())
        return dataError(call, Messages::backupNormsNotUsed(), result.normsError);
    return CliDone;
}

} // namespace

std::vector<Command> backupCommands()
{
    using namespace Qt::StringLiterals;
    // restore is marked excludesProgram, matching its help text: it is refused while the program
    // is open on the folder.
    return {
        {.name = u"backup"_s,
         .forms = {{"backup [FILE] [--at YYYY-MM-DDTHH:MM] [--encrypt --passphrase-file P]",
                    "copies the subjects database (by default to the proposed name in\n"
                    "Back); prints the path written. --encrypt writes it encrypted\n"
                    "with the first line of P (- reads standard input)"}},
         .run = &backUp,
         .valueOptions = {u"--at"_s, u"--passphrase-file"_s},
         .flagOptions = {u"--encrypt"_s}},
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
    };
}

} // namespace velmar
