#pragma once

#include "core/reports/PagedReport.h"
#include "core/reports/ReportLayout.h"

#include <QFont>
#include <QImage>
#include <QList>

class QPagedPaintDevice;
class QPainter;

namespace velmar {

// The font a label or field is drawn in, sized in twips (the unit the painter draws in).
QFont reportFont(const ReportControl &control);
// The part of a label's or field's place that its text may use.
QRect reportTextArea(const QRect &place);
// The height a wrapped control needs for a text: its lines in the control's width and font and,
// boxed, the room inside its rule.
int wrappedControlHeight(const ReportControl &control, const QString &text);

// Lays a report out on A4 pages and paints it with a QPainter on any device: the preview's
// printer, a PDF file, or pictures. The report header opens the first page; the page header
// and page footer stand on every page; the detail section repeats once per data row (once
// when there is no data source, never for an empty one), numbered from 1 on each rendering.
// In a report without a data source, a text that runs on (the interpretation) and needs more
// than its place continues down to the footer and onto further pages instead of being cut.
class ReportRenderer : public PagedReport
{
public:
    static constexpr int kPageWidth = 11906;  // A4, twips
    static constexpr int kPageHeight = 16838;
    static constexpr int kMargin = 540;

    explicit ReportRenderer(const ReportLayout &layout);

    static constexpr int kContinuationHeight = 480; // the continuation header and the space under it

    QString title() const override;
    QString fileName() const override;
    int pageCount() const override { return int(m_pages.size()); }
    // The line at the top of a page of running text after the first: whose report, the page's
    // number of the pages in Persian digits; empty for a page without one.
    QString continuationLine(int page) const;
    // Paints one page; the painter's coordinates are twips from the page's top-left corner.
    void paintPage(QPainter &painter, int page) const override;

    QList<QImage> pages(int dotsPerInch) const;

private:
    struct Page {
        int firstRow;
        int rowCount;   // detail rows on the page; none on a page that only carries running text
        int firstLine;  // of the running text
        int lineCount;
    };
    const ReportSection *section(ReportSection::Kind kind) const;
    void paintSection(QPainter &painter, const ReportSection &section, int top, int row, const Page &page) const;
    void layOutRunningText(int bodyTop, int bodyBottom);
    void paintRunningLines(QPainter &painter, QPoint at, const Page &page) const;

    const ReportLayout &m_layout;
    QList<Page> m_pages;
    const ReportControl *m_running = nullptr; // the detail's text that runs on, when it does
    QList<int> m_lineTops;                   // each running line's top, from the first line on its page
};

// Writes the report as a PDF file, replacing the file only when complete.
bool writeReportPdf(const ReportLayout &layout, const QString &path, QString *error);

} // namespace velmar
