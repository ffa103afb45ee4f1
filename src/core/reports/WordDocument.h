#pragma once

#include <QImage>
#include <QString>

namespace velmar {

// A word-processor document (.docx, WordprocessingML) as the export makes it: every paragraph
// right to left and justified; an empty paragraph, the picture inline (sized from its pixels at
// 96 dpi), an empty paragraph, then the text, each of its lines a paragraph. Written whole or
// not at all. A4 with the printed report's margins; the picture described for screen readers.
bool writeWordDocument(const QString &path, const QImage &picture, const QString &pictureDescription, const QString &text,
                       QString *error);

} // namespace velmar
