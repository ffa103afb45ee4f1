#include "core/reports/PagedReport.h"

#include "core/reports/PdfText.h"
#include "core/reports/PictureText.h"
#include "core/store/SafeFile.h"

#include <QBuffer>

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
    painter.scale(device.logicalDpiX() / 1440.0, device.logicalDpiY() / 1440.0);
    for (int page = 0; page < pageCount(); ++page) {
        if (page > 0 && !device.newPage())
            return false;
        painter.save();
        paintKeepingTextShaped(painter, [this, page](QPainter &p) { paintPage(p, page); });
        painter.restore();
    }
    return painter.end();
}

bool PagedReport::writePdf(const QString &path, QString *error) const
{
    QByteArray bytes;
    PdfTextRuns texts;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title());
        pdf.setCreator(QStringLiteral("VELMAR"));
        pdf.setResolution(1440);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        if (!paint(pdf)) {
            *error = QStringLiteral("cannot draw the report");
            return false;
        }
    }
    if (!texts.addActualText(bytes, error))
        return false;
    SafeFile file(path);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace velmar
