#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace velmar {

// What the export's document holds, in this order.
struct WordDocumentContent {
    QImage picture;
    QString pictureDescription; // what a screen reader says of the picture
    QStringList warnings;       // each a bordered paragraph, bold, dark red, before the picture
    QString note;               // which norms gave the scores, before the picture
    QString text;               // after the picture, each of its lines a paragraph
};

// A word-processor document (.docx, WordprocessingML) as the export makes it: every paragraph
// right to left and justified; the warnings and the note when given, an empty paragraph, the
// picture inline (sized from its pixels at 96 dpi), an empty paragraph, then the text. Written
// whole or not at all. A4 with the printed report's margins.
bool writeWordDocument(const QString &path, const WordDocumentContent &content, QString *error);

} // namespace velmar
