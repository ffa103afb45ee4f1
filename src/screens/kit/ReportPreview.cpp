#include "screens/kit/ReportPreview.h"

#include "base/Messages.h"
#include "core/reports/PagedReport.h"
#include "core/reports/ReportRenderer.h"
#include "screens/kit/Dialogs.h"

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
        QObject::connect(save, &QAction::triggered, &preview,
                         [&] { saveReportAsPdf(report, dialogs, &preview, QStringLiteral("ذخيره گزارش")); });
    }
    fitIntoScreen(preview, parent ? parent->screen() : QGuiApplication::primaryScreen());
    preview.exec();
}

void saveReportAsPdf(const PagedReport &report, Dialogs &dialogs, QWidget *owner, const QString &title)
{
    ReportFolder &folder = dialogs.reportFolder();
    const QString chosen =
        dialogs.saveFileName(owner, title, folder.proposedPdf(report.fileName()), QStringLiteral("PDF (*.pdf)"));
    if (chosen.isEmpty())
        return;
    const QString path = ReportFolder::withPdfSuffix(chosen);
    QString error;
    if (!report.writePdf(path, &error)) {
        dialogs.message(owner, Messages::withDetail(Messages::fileNotWritten(path), error), Messages::errorTitle(),
                        Dialogs::Icon::Critical);
        return;
    }
    folder.saved(path);
    dialogs.autoClosingMessage(owner, Messages::saved());
}

} // namespace velmar
