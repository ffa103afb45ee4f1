/*
 * Runs import and template, the two commands only velmar-cli-full links. answerFileHandlers pairs
 * each name with its function, matching the rows answerCommands lists without a handler. import
 * checks the code, prepares the subject, reads the workbook and stores its sheet, in that order.
 * template writes the answer workbook to a .xlsx path.
 */
#include "cli/commands/FullCommands.h"

#include "base/Messages.h"
#include "base/WebAddresses.h"
#include "core/capture/AnswerImport.h"
#include "core/capture/AnswersRow.h"
#include "core/capture/AnswerTemplate.h"
#include "core/store/DataStore.h"
#include "core/subjects/Registration.h"

#include <QTextStream>

namespace velmar {

namespace {

// The import screen's checks and messages: a refused subject or file exits 1 with the
// message's title and text, a file read and saved exits 0 and lists the cells not taken.
int importAnswers(Call &call)
{
    if (call.positional.size() != 2)
        return usage(call, QStringLiteral("import: CODE WORKBOOK"));
    const QString code = subjectCode(call.positional.at(0));
    // An empty code is refused before the database is touched.
    if (code.isEmpty())
        return refuse(call.err, Messages::enterSubjectCode());
    QString error;
    // Only Ready goes on; WriteFailed is reported as the answers row not made, ReadFailed as a
    // read failure.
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
    // An empty path is refused with the title and text joined by a newline.
    if (path.isEmpty())
        return refuse(call.err, Messages::noFileTitle() + u'\n' + Messages::noFileChosen());
    // The web addresses loaded from the program folder go to the file reader and to the site named
    // in the unreadable-file message.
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
    // The sheet is stored only after the Read outcome; a wrong marker or unreadable file stores
    // nothing.
    if (!storeSheet(*call.store, code, file.sheet, &error))
        return dataError(call, Messages::answersNotStored(), error);
    // Cells that held no answer from 0 to 5 are listed on stdout, and the exit status is still
    // CliDone.
    if (const QString notTaken = notTakenList(file); !notTaken.isEmpty())
        call.out << notTaken << '\n';
    return CliDone;
}

int writeTemplate(Call &call)
{
    // The suffix check ignores case, so FILE.XLSX is accepted too.
    if (call.positional.size() != 1 || !call.positional.first().endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return usage(call, QStringLiteral("template: FILE.xlsx"));
    const WebAddresses web = WebAddresses::load(call.store->programFolder());
    QString error;
    if (!AnswerTemplate::write(*call.store, web, call.positional.first(), &error))
        return reportUnwritten(call, call.positional.first(), error);
    return CliDone;
}

} // namespace

std::vector<CommandHandler> answerFileHandlers()
{
    return {{QStringLiteral("import"), &importAnswers}, {QStringLiteral("template"), &writeTemplate}};
}

} // namespace velmar
