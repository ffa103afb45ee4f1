/*
 * Runs the answers command, which prints a registered subject's stored sheet or stores a new
 * 60-code sheet for it. It also lists the table rows for answers, import and template; only
 * answers gets a run handler here. Both paths first look the code up in the IDE table.
 */
#include "cli/commands/Commands.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "core/capture/AnswersRow.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"
#include "core/subjects/Registration.h"

#include <QTextStream>

namespace velmar {

namespace {

int answers(Call &call)
{
    // Takes one or two positional arguments: the code alone prints, and the code with a sheet
    // stores.
    if (call.positional.isEmpty() || call.positional.size() > 2)
        return usage(call, QStringLiteral("answers: CODE [SHEET]"));
    const QString code = subjectCode(call.positional.at(0));
    RecordSet subjects(*call.store, Tables::IDE);
    subjects.select(Fields::Code, code);
    // A failed read is a data error, kept apart from an empty result, which is refused as no such
    // subject.
    if (subjects.readFailed())
        return dataError(call, Messages::readFailed(), subjects.lastError());
    if (subjects.isEmpty())
        return refuse(call.err, Messages::noSuchSubject());

    // With only the code, the subject's rows in the Answer table are read and printed as sheetText
    // makes them.
    if (call.positional.size() == 1) {
        RecordSet stored(*call.store, Tables::Answer);
        stored.select(Fields::Code, code);
        if (stored.readFailed())
            return dataError(call, Messages::readFailed(), stored.lastError());
        call.out << sheetText(stored) << '\n';
        return CliDone;
    }
    // The sheet text passes through asciiDigits before parseSheet; an empty result is refused and
    // nothing is stored.
    const auto sheet = parseSheet(asciiDigits(call.positional.at(1)));
    if (!sheet)
        return refuse(call.err, QStringLiteral("پاسخنامه بايد دقيقاً 60 نويسه باشد: براي هر سؤال يکي از ارقام 0 تا 5، "
                                               "يا - براي پاسخ خالي. هيچ پاسخي ذخيره نشد."));
    QString error;
    // storeSheet fills error on failure, and that detail follows the answersNotStored message.
    if (!storeSheet(*call.store, code, *sheet, &error))
        return dataError(call, Messages::answersNotStored(), error);
    return CliDone;
}

} // namespace

// import and template are run by velmar-cli-full (AnswersFull.cpp), which velmar-cli hands them to.
std::vector<Command> answerCommands()
{
    using namespace Qt::StringLiterals;
    // import and template carry Needs::FileFormats and no run, while answers is marked
    // takesSheets.
    return {
        {.name = u"answers"_s,
         .forms = {{"answers CODE [SHEET]", "stores 60 sheet codes (0-5, '-' for empty; 0 stores empty), or\n"
                                            "prints them; '--' before the arguments is allowed everywhere"}},
         .run = &answers,
         .takesSheets = true},
        {.name = u"import"_s,
         .forms = {{"import CODE WORKBOOK", "stores the answers of a filled answer template (.xlsx, .xls or\n"
                                            ".ods); lists the cells that held no answer 0 to 5"}},
         .needs = Needs::FileFormats},
        {.name = u"template"_s,
         .forms = {{"template FILE.xlsx", "writes the answer template to fill in with a spreadsheet program"}},
         .needs = Needs::FileFormats},
    };
}

} // namespace velmar
