#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace velmar {
class PagedReport;
}

namespace velmar::test {

// The report's pages as the preview window shows them: the real window opened on the report,
// each page played from the picture it recorded onto an image at this resolution.
QList<QImage> previewedPages(const PagedReport &report, int dotsPerInch);

// A page of a PDF file as pdftoppm renders it (pages from 0); null when it cannot.
QImage pdfPage(const QString &pdf, int page, int dotsPerInch);

// Where two renderings of one page disagree by more than their rasterisers may (empty when they
// agree): the first and the count of the places where one has ink that the other lacks.
QString pageDifference(const QImage &shown, const QImage &printed);

} // namespace velmar::test
