/*
 * Paints a report's pages onto any paged device and writes it as a PDF. Painting works in twips,
 * scaled to the device's resolution. The PDF writer is set to 1440 dpi on an A4 page with no
 * margins, so one twip is one PDF unit.
 */
#include "core/reports/PagedReport.h"

#include "core/reports/PdfText.h"
#include "core/reports/PictureText.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace velmar {

bool PagedReport::paint(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale maps twips to device units; for example, a 600 dpi printer gives 600 / 1440 ≈
    // 0.417.
    painter.scale(device.logicalDpiX() / 1440.0, device.logicalDpiY() / 1440.0);
    for (int page = 0; page < pageCount(); ++page) {
        // The first page exists once begin succeeds, so newPage comes only between pages.
        if (page > 0 && !device.newPage())
            return false;
        // Saving and restoring keeps one page's pen and transform from carrying into the next
        // page.
        painter.save();
        paintKeepingTextShaped(painter, [this, page](QPainter &p) { paintPage(p, page); });
        painter.restore();
    }
    return painter.end();
}

bool PagedReport::writePdf(const QString &path, QString *error) const
{
    return writeTextPdf(
        path,
        [this](QPdfWriter &pdf, QString *error) {
            pdf.setTitle(title());
            pdf.setCreator(QStringLiteral("VELMAR"));
            pdf.setResolution(1440);
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            if (!paint(pdf)) {
                *error = QStringLiteral("cannot draw the report");
                return false;
            }
            return true;
        },
        error);
}

} // namespace velmar
