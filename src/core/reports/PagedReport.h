#pragma once

#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace velmar {

// A report that paints its own A4 pages in twips (beside the layouts ReportRenderer paints):
// one painter for the screen, the preview's printer and the PDF file.
class PagedReport
{
public:
    virtual ~PagedReport() = default;
    virtual QString title() const = 0;
    // The name a saved copy of the report is proposed under, without its suffix.
    virtual QString fileName() const { return title(); }
    virtual int pageCount() const = 0;
    // The painter's coordinates are twips from the page's top-left corner.
    virtual void paintPage(QPainter &painter, int page) const = 0;

    // Every page on a printer or PDF writer.
    bool paint(QPagedPaintDevice &device) const;
    // Replaces the file only when complete.
    bool writePdf(const QString &path, QString *error) const;
};

} // namespace velmar
