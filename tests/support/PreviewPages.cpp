#include "PreviewPages.h"

#include "ModalStep.h"
#include "ScriptedDialogs.h"
#include "screens/kit/ReportPreview.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace velmar::test {

QList<QImage> previewedPages(const PagedReport &report, int dotsPerInch)
{
    ScriptedDialogs dialogs;
    QWidget owner;
    QList<QImage> images;
    const ModalStep look(0, [&](QWidget *modal) {
        if (!modal)
            return;
        const auto *preview = modal->findChild<QPrintPreviewWidget *>();
        const auto *view = preview ? preview->findChild<QGraphicsView *>() : nullptr;
        if (view && view->scene()) {
            // The window's pages, top to bottom, each the paper inside a shadowed border.
            QList<QGraphicsItem *> pages = view->scene()->items();
            std::sort(pages.begin(), pages.end(),
                      [](const QGraphicsItem *a, const QGraphicsItem *b) { return a->pos().y() < b->pos().y(); });
            for (const QGraphicsItem *item : std::as_const(pages)) {
                const QRectF bounds = item->boundingRect();
                const QRectF paper(0, 0, bounds.width() + 2 * bounds.left(), bounds.height() + 2 * bounds.top());
                // The paper, A4 in the printer's pixels (the preview's page), to this resolution.
                const qreal scale = dotsPerInch * 210 / 25.4 / paper.width();
                QImage image(qCeil(paper.width() * scale), qCeil(paper.height() * scale), QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                view->scene()->render(&painter, QRectF(QPointF(), paper.size() * scale), item->mapRectToScene(paper),
                                      Qt::IgnoreAspectRatio);
                painter.end();
                images << image;
            }
        }
        modal->close();
    });
    showReportPreview(report, dialogs, &owner);
    return images;
}

QImage pdfPage(const QString &pdf, int page, int dotsPerInch)
{
    QTemporaryDir folder;
    const QString stem = folder.filePath(QStringLiteral("page"));
    const QString number = QString::number(page + 1);
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-f"), number,
                                                QStringLiteral("-l"), number, QStringLiteral("-png"),
                                                QStringLiteral("-singlefile"), pdf, stem});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0)
        return {};
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

namespace {

// Where an image has ink: dark for the ink checked, any shade at all for the ink matched.
struct Ink {
    const QImage &image;
    bool at(int x, int y, int darkerThan) const
    {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height()
               && qGray(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]) < darkerThan;
    }
    // Dark ink at (x, y) with no ink, not even a pale edge, within a pixel of it in the other.
    bool unmatchedIn(const Ink &other, int x, int y) const
    {
        if (!at(x, y, 128))
            return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (other.at(x + dx, y + dy, 224))
                    return false;
        return true;
    }
};

} // namespace

QString pageDifference(const QImage &shown, const QImage &printed)
{
    if (shown.isNull() || printed.isNull())
        return QStringLiteral("a page is missing");
    if (shown.size() != printed.size())
        return QStringLiteral("%1x%2 pixels against %3x%4")
            .arg(shown.width()).arg(shown.height()).arg(printed.width()).arg(printed.height());
    // Both rasterise the same outlines at the same places: they differ by how they shade an edge
    // (antialiasing: a glyph's or line's edge pixel pale in one, dark in the other) and by up to a
    // pixel where each rounds a position or a thin line's width (pdftoppm widens strokes to whole
    // pixels, hinting moves a stem). Dark ink with no ink at all within a pixel of it in the other
    // is neither. A run laid out anew (a colon, a bracket, a space moved to the other side) moves
    // whole glyphs by a space's width at least: 3 pixels at 100 dpi for the smallest text, tens
    // of unmatched pixels. A few strays stay allowed, for a dot of a letter that one rasteriser
    // drops at a pixel's edge; the pages as they are show none.
    constexpr int kStrayPixels = 8;
    const Ink a{shown};
    const Ink b{printed};
    QRect where;
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (a.unmatchedIn(b, x, y) || b.unmatchedIn(a, x, y)) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
    if (count <= kStrayPixels)
        return {};
    return QStringLiteral("%1 pixels of ink unmatched, from %2,%3 to %4,%5")
        .arg(count).arg(where.left()).arg(where.top()).arg(where.right()).arg(where.bottom());
}

} // namespace velmar::test
