#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QTextOption;

namespace velmar {

// Persian that a PDF reader gives back as written. Qt's PDF engine keeps only the glyphs of a
// text, in their shaped (presentation) forms and in visual order, and drops the zero-width
// non-joiner: a search for «مطلقه» or a copied name finds other letters. While a PdfTextRuns
// lives, drawTextRun brackets each text between two off-page marks and keeps its string;
// addActualText then gives the glyphs of each text its string as /ActualText and removes the
// marks. Without a PdfTextRuns (screen, printer, pictures), drawTextRun only draws.
class PdfTextRuns
{
public:
    PdfTextRuns();
    ~PdfTextRuns();
    PdfTextRuns(const PdfTextRuns &) = delete;
    PdfTextRuns &operator=(const PdfTextRuns &) = delete;

    // The file as written by QPdfWriter with this object alive, given back with the strings.
    bool addActualText(QByteArray &pdf, QString *error) const;

private:
    friend void drawTextRun(QPainter &, const QRectF &, const QString &, const QTextOption &);
    QStringList m_texts;
    PdfTextRuns *m_outer;
};

// QPainter::drawText(box, text, option), marked for the PDF when one is being recorded.
void drawTextRun(QPainter &painter, const QRectF &box, const QString &text, const QTextOption &option);

} // namespace velmar
