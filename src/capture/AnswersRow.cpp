/*
 * Creates the answer row of a registered subject, writes a sheet into it, and turns sheet codes to
 * and from text with one character per item through Keying. prepareTestSubject checks the subject
 * table before ensureAnswersRow makes the row. storeSheet writes every item inside one
 * transaction.
 */
#include "AnswersRow.h"

#include "KeyingTables.h"
#include "store/Schema.h"
#include "store/DataStore.h"
#include "store/DatabaseFile.h"
#include "store/RecordSet.h"

namespace velmar {

// error must point to a string and is filled only on a false return. A new row is committed at
// once and then selected again, so the set ends selected the same way as for a row that already
// existed.
bool ensureAnswersRow(RecordSet &answers, const QString &code, QString *error)
{
    answers.select(Fields::Code, code);
    if (answers.readFailed()) {
        *error = answers.lastError();
        return false;
    }
    if (answers.count() > 0)
        return true;
    answers.add();
    answers.set(Fields::Code, code);
    if (!answers.commit()) {
        *error = answers.lastError();
        return false;
    }
    answers.select(Fields::Code, code);
    return true;
}

TestSubject prepareTestSubject(const DataStore &store, const QString &code, QString *error)
{
    RecordSet subjects(store, Tables::IDE);
    subjects.select(Fields::Code, code);
    if (subjects.readFailed()) {
        *error = subjects.lastError();
        return TestSubject::ReadFailed;
    }
    if (subjects.atEnd())
        return TestSubject::NotRegistered;
    RecordSet answers(store, Tables::Answer);
    return ensureAnswersRow(answers, code, error) ? TestSubject::Ready : TestSubject::WriteFailed;
}

std::optional<SheetCodes> parseSheet(const QString &text)
{
    if (text.size() != Keying::kItems)
        return std::nullopt;
    SheetCodes sheet;
    for (const QChar c : text) {
        // '-' and '0' both mean no answer, so "1-…" has item 1 coded 1 and item 2 unanswered.
        if (c == u'-' || c == u'0')
            sheet << std::nullopt;
        else if (c >= u'1' && c <= u'5')
            sheet << int(c.unicode() - u'0');
        else
            return std::nullopt;
    }
    return sheet;
}

QString sheetText(const RecordSet &answers)
{
    QString text;
    for (int item = 1; item <= Keying::kItems; ++item) {
        const QString stored = answers.get(Fields::item(item));
        if (stored.isEmpty()) {
            text += u'-';
            continue;
        }
        const auto keyed = Keying::storedKeyedAnswer(stored);
        const auto choice = keyed ? Keying::choiceFor(item, *keyed) : std::nullopt;
        // A stored value Keying cannot map back gives '?', which parseSheet refuses, so such a
        // text does not read back in.
        text += choice ? QChar(u'0' + *choice) : QChar(u'?');
    }
    return text;
}

bool storeSheet(DataStore &store, const QString &code, const SheetCodes &sheet, QString *error)
{
    Transaction transaction(store.connection(StoreFile::Subjects));
    RecordSet answers(store, Tables::Answer);
    if (!ensureAnswersRow(answers, code, error))
        return false;
    for (int item = 1; item <= Keying::kItems; ++item) {
        const auto keyed = sheet.at(item - 1) ? Keying::keyedAnswer(item, *sheet.at(item - 1)) : std::nullopt;
        // An unanswered item is written as empty text, which sheetText shows as '-'.
        answers.set(Fields::item(item), keyed ? QString::number(*keyed) : QStringLiteral(""));
    }
    return commitTogether(transaction, {&answers}, error);
}

} // namespace velmar
