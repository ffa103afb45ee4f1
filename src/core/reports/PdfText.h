#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QPdfWriter;
class QTextLayout;
class QTextOption;

namespace velmar {

// Persian that a PDF reader gives back as written. Qt's PDF engine keeps only the glyphs of a
// text, in their shaped (presentation) forms and in visual order, and drops the zero-width
// non-joiner: a search for «مطلقه» or a copied name finds other letters. In a PDF written by
// writeTextPdf, each text drawn through drawTextRun is a run: its string is kept, and its glyphs
// are drawn in the pen's colour moved by less than a quarter of a step of 8-bit colour, a
// shift that numbers the run. A pass after painting finds each run's text objects by their
// colour, gives the first the run's string as /ActualText and writes the colour back as it was
// given. Anywhere else (screen, printer, pictures) drawTextRun only draws.

// QPainter::drawText(box, text, option), as a run.
void drawTextRun(QPainter &painter, const QRectF &box, const QString &text, const QTextOption &option);
// The line of a laid-out text drawn at position (QTextLine::draw), as a run of its own.
void drawTextRun(QPainter &painter, const QTextLayout &layout, int line, const QPointF &position);

// Writes a PDF file: paint sets up the writer (page size, resolution, title) and draws its pages
// (newPage between them), every text through drawTextRun. The file is replaced only when
// complete; false with the reason otherwise (paint's own when paint fails).
bool writeTextPdf(const QString &path, const std::function<bool(QPdfWriter &, QString *error)> &paint, QString *error);

} // namespace velmar
