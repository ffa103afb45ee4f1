// The chart as a file, for velmar-cli. Apart from the chart itself, so that the program, which
// never writes one, is linked without the SVG library (--as-needed).
#include "ProfileChart.h"

#include "shell/Twips.h"
#include "store/SafeFile.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace velmar {

// error must not be null; it is set on every false return.
bool writeChartFile(const ProfileChart &chart, const ChartStyle &style, const QString &path, QString *error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QSize pixels = Chart::pixelSize(chart);
    SafeFile file(path);
    // The suffix is compared in lower case, so "Chart.PNG" is a PNG; an unsupported one is refused
    // before the file is opened.
    if (suffix != u"png" && suffix != u"pdf" && suffix != u"svg") {
        *error = QStringLiteral("unsupported file type .%1 (use .png, .pdf or .svg)").arg(suffix);
        return false;
    }
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    const auto paintScaled = [&](QPaintDevice &device, qreal scale) {
        QPainter painter(&device);
        // Chart::paint draws in twips; 1 ÷ Twips::kPerPixel brings the drawing to the pixel size.
        painter.scale(scale, scale);
        Chart::paint(painter, chart, style);
        return painter.end();
    };
    bool painted = false;
    if (suffix == u"png") {
        QImage image(pixels, QImage::Format_RGB32);
        // RGB32 has no transparency, so the background must be painted white.
        image.fill(Qt::white);
        painted = paintScaled(image, 1.0 / Twips::kPerPixel) && image.save(&file, "PNG");
    } else if (suffix == u"pdf") {
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("VELMAR"));
        pdf.setResolution(96); // the page is the window's size in pixels
        // The page is the pixel size at 96 per inch in points: 960 × 720 pixels give 720 × 540
        // points.
        pdf.setPageSize(QPageSize(QSizeF(pixels) * 72.0 / 96.0, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF());
        painted = paintScaled(pdf, 1.0 / Twips::kPerPixel);
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(pixels);
        // The view box matches the size, so one SVG unit is one pixel.
        svg.setViewBox(QRect(QPoint(), pixels));
        svg.setResolution(96);
        painted = paintScaled(svg, 1.0 / Twips::kPerPixel);
    }
    if (!painted) {
        *error = QStringLiteral("cannot draw the chart");
        return false;
    }
    // Committed only after painting succeeded; every earlier return skips the commit.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace velmar
