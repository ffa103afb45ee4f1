#pragma once

#include "core/capture/AnswersRow.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmar {

class WebAddresses;

// One subject's answers read from a filled answer template.
struct AnswerFile {
    enum class Outcome {
        Read,        // the 60 answer cells were read
        WrongMarker, // the template sheet's marker cell is not exactly the marker
        Unreadable,  // not a workbook, no template sheet, damaged or too large
    };
    Outcome outcome = Outcome::Unreadable;
    QStringList cells;      // the 60 answer cells as read
    SheetCodes sheet;       // what is stored: 1..5, or nothing for an empty cell or 0
    QList<int> notTaken;    // items whose cell held anything else (7, 3.5, a word): stored empty
    QList<int> readAsLeading; // items whose cell was read by its leading number ("3abc" as 3)
    QString error;          // why the file was unreadable, for the log

    bool read() const { return outcome == Outcome::Read; }
};

// A cell's sheet code: its text (Persian digits as ASCII, blanks around it ignored) must be a
// number, and 1 to 5 are the answers. Empty text and 0 are "no answer" (taken, nothing). A text
// that is no number but starts with one of 1 to 5 ("3abc", "5 x") is taken as that number
// (byLeadingNumber set true); anything else is not taken (taken set false).
std::optional<int> sheetCodeOfCell(const QString &cell, bool *taken, bool *byLeadingNumber = nullptr);

// Reads the template sheet (named after the site, as AnswerTemplate writes it) of an .xlsx,
// .xls or .ods file.
AnswerFile readAnswerFile(const QString &path, const WebAddresses &web);

// The items whose cells were not taken, and those read by their leading number, each on its own
// line with the cell and what it held, under their headings; empty when every cell was a plain
// answer.
QString notTakenList(const AnswerFile &file);

} // namespace velmar
