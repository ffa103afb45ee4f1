#pragma once

#include <QString>

namespace velmar {

class DataStore;
class WebAddresses;

// The answer template: one worksheet that the import finds by name, its marker cell, and the
// answer cells of items 1 … 60. The program writes the template itself, so it works offline.
namespace AnswerTemplate {

inline const QString kMarker = QStringLiteral("VELMAR");
inline const QString kMarkerCell = QStringLiteral("Z3");
// The cell that holds the answer of item 1 … 60: C2 … C61.
QString answerCell(int item);

// The site address's host name: a worksheet name may hold no ":" or "/" and at most 31
// characters, so the site address itself cannot be one ("www.velmar.example" by default).
QString sheetName(const WebAddresses &web);

// Writes the template workbook (.xlsx) whole or not at all: the instruction above the items,
// each item's number and text (from QU) beside its answer cell, answer cells that take only
// 0 to 5, the marker in its cell.
bool write(const DataStore &store, const WebAddresses &web, const QString &path, QString *error);

} // namespace AnswerTemplate

} // namespace velmar
