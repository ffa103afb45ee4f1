#include "screens/kit/ReportPreview.h"

#include "base/Messages.h"
#include "core/reports/PagedReport.h"
#include "core/reports/ReportRenderer.h"
#include "screens/kit/Dialogs.h"

#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>


namespace velmar {

namespace {

// Tall enough for a whole page where the screen allows it, never taller than the room the
// screen leaves (its panels and the window manager's frame included), centred in that room.
void fitIntoScreen(QWidget &window, const QScreen *screen)
{
    const QSize preferred(900, 1000);
    const QSize frame(20, 60); // title bar and borders that the window manager adds
    const QRect room = screen->availableGeometry();
    const QSize size = preferred.boundedTo(room.size() - frame);
    window.resize(size);
    const QSize outer = size + frame;
    window.move(room.x() + qMax(0, (room.width() - outer.width()) / 2),
                room.y() + qMax(0, (room.height() - outer.height()) / 2));
}

} // namespace

void showReportPreview(const ReportLayout &report, Dialogs &dialogs, QWidget *parent)
{
    showReportPreview(ReportRenderer(report), dialogs, parent);
}

// The preview window on pages that paint (a printer), with a button that writes the same pages
// as PDF.
void showReportPreview(const PagedReport &report, Dialogs &dialogs, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(report.title());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter *device) { report.paint(*device); });
    if (auto *tools = preview.findChild<QToolBar *>()) {
        QAction *save = tools->addAction(QStringLiteral("ذخيره PDF"));
        save->setObjectName(QStringLiteral("SavePdf"));
        QObject::connect(save, &QAction::triggered, &preview, [&] {
            const QString path = dialogs.saveFileName(&preview, QStringLiteral("ذخيره گزارش"), QDir::homePath(),
                                                      QStringLiteral("PDF (*.pdf)"));
            QString error;
            if (!path.isEmpty() && !report.writePdf(path, &error))
                dialogs.message(&preview, Messages::withDetail(QStringLiteral("فايل PDF نوشته نشد."), error),
                                Messages::errorTitle(), Dialogs::Icon::Critical);
        });
    }
    fitIntoScreen(preview, parent ? parent->screen() : QGuiApplication::primaryScreen());
    preview.exec();
}

} // namespace velmar
