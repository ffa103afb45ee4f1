#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmar {

class DataStore;
class RecordSet;

// A subject's row of Answer. ensure: when the set, selected by code, has no row, adds one
// holding only the code, writes it and selects again. False (with the error) when the write
// fails.
bool ensureAnswersRow(RecordSet &answers, const QString &code, QString *error);

enum class TestSubject { Ready, NotRegistered, ReadFailed, WriteFailed };
// Before answers are taken (on screen, from a paper sheet or a spreadsheet): the code must be a
// registered subject's, and the subject gets an answers row holding only its code when it has
// none. fullName, when given, receives the first name, a blank and the last name.
TestSubject prepareTestSubject(const DataStore &store, const QString &code, QString *error,
                               QString *fullName = nullptr);

// A paper sheet's 60 sheet codes: 1..5, or nothing for an empty box (a 0 on the sheet).
using SheetCodes = QList<std::optional<int>>;

// One box of a paper sheet: the stored text of a typed sheet digit ("1".."5" → the keyed answer,
// "0" or an empty box → empty), and back: the digit a stored text shows ("0".."4" → "1".."5",
// empty → empty), nothing for a stored text that is no keyed answer.
QString storedForSheetDigit(int item, const QString &digit);
std::optional<QString> sheetDigitForStored(int item, const QString &stored);

// "0".."5" or "-" for each of the 60 items; nothing when the text is not such a sheet.
std::optional<SheetCodes> parseSheet(const QString &text);
// The stored answers as sheet codes: "-" for an empty item, "?" for a value that is not 0..4.
QString sheetText(const RecordSet &answers);

// Stores a sheet through the keying tables into the subject's answers row (ensured first).
bool storeSheet(DataStore &store, const QString &code, const SheetCodes &sheet, QString *error);

} // namespace velmar
