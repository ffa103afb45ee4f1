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
// Before the on-screen test opens: the code must be a registered subject's, and the subject gets
// an answers row holding only its code when it has none.
TestSubject prepareTestSubject(const DataStore &store, const QString &code, QString *error);

// A paper sheet's 60 sheet codes: 1..5, or nothing for an empty box (a 0 on the sheet).
using SheetCodes = QList<std::optional<int>>;

// "0".."5" or "-" for each of the 60 items; nothing when the text is not such a sheet.
std::optional<SheetCodes> parseSheet(const QString &text);
// The stored answers as sheet codes: "-" for an empty item, "?" for a value that is not 0..4.
QString sheetText(const RecordSet &answers);

// Stores a sheet through the keying tables into the subject's answers row (ensured first).
bool storeSheet(DataStore &store, const QString &code, const SheetCodes &sheet, QString *error);

} // namespace velmar
