// The chart as a file, for velmar-cli. Apart from the chart itself, so that the program, which
// never writes one, is linked without the SVG library (--as-needed).
#include "core/reports/PdfText.h"
#include "core/reports/ProfileChart.h"

#include "base/Twips.h"
#include "core/store/SafeFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

namespace velmar {

namespace {

// The SVG names each face as the chart does (MS Sans Serif, Tahoma), which a reader on Linux may
// lack: each is followed by the faces it maps to, which the package installs, and a generic family.
QByteArray withInstalledFaces(const QByteArray &svg)
{
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    QString text = QString::fromUtf8(svg);
    QString out;
    qsizetype from = 0;
    for (auto it = family.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QStringList faces;
        for (const QString &face : QStringList{match.captured(1)} + QFont::substitutes(match.captured(1)))
            faces << u'\'' + face + u'\'';
        faces << QStringLiteral("sans-serif");
        out += QStringView(text).sliced(from, match.capturedStart() - from);
        out += QStringLiteral("font-family=\"%1\"").arg(faces.join(QStringLiteral(", ")));
        from = match.capturedEnd();
    }
    out += QStringView(text).sliced(from);
    return out.toUtf8();
}

} // namespace

bool writeChartFile(const ProfileChart &chart, const ChartStyle &style, const QString &path, QString *error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QSize pixels = Chart::pixelSize(chart);
    if (suffix != u"png" && suffix != u"pdf" && suffix != u"svg") {
        *error = QStringLiteral("unsupported file type .%1 (use .png, .pdf or .svg)").arg(suffix);
        return false;
    }
    const auto paintScaled = [&](QPaintDevice &device, qreal scale) {
        QPainter painter(&device);
        painter.scale(scale, scale);
        Chart::paint(painter, chart, style);
        return painter.end();
    };
    if (suffix == u"pdf") {
        return writeTextPdf(
            path,
            [&](QPdfWriter &pdf, QString *error) {
                pdf.setCreator(QStringLiteral("VELMAR"));
                pdf.setResolution(96); // the page is the window's size in pixels
                pdf.setPageSize(QPageSize(QSizeF(pixels) * 72.0 / 96.0, QPageSize::Point, QString(), QPageSize::ExactMatch));
                pdf.setPageMargins(QMarginsF());
                if (!paintScaled(pdf, 1.0 / Twips::kPerPixel)) {
                    *error = QStringLiteral("cannot draw the chart");
                    return false;
                }
                return true;
            },
            error);
    }
    SafeFile file(path);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    bool painted = false;
    if (suffix == u"png") {
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::white);
        painted = paintScaled(image, 1.0 / Twips::kPerPixel) && image.save(&file, "PNG");
    } else {
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(pixels);
            svg.setViewBox(QRect(QPoint(), pixels));
            svg.setResolution(96);
            painted = paintScaled(svg, 1.0 / Twips::kPerPixel);
        }
        painted = painted && file.write(withInstalledFaces(bytes)) > 0;
    }
    if (!painted) {
        *error = QStringLiteral("cannot draw the chart");
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace velmar
