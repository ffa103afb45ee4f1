/*
 * Shows a report in a print preview on A4 portrait with no margins, rendered afresh by
 * ReportRenderer whenever the preview repaints. A save action on the preview's toolbar writes the
 * same report to a PDF file the user picks.
 */
#include "ReportPreview.h"

#include "ReportRenderer.h"
#include "shell/Dialogs.h"

#include <QDir>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace velmar {

void showReportPreview(const ReportLayout &report, Dialogs &dialogs, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    // Full page and zero margins give the renderer the whole sheet to place things on.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(report.name());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter *device) { ReportRenderer(report).paint(*device); });
    // The save action is added only when the preview has a toolbar.
    if (auto *tools = preview.findChild<QToolBar *>()) {
        QAction *save = tools->addAction(QStringLiteral("ذخيره PDF"));
        save->setObjectName(QStringLiteral("SavePdf"));
        // Captures by reference; valid because exec below keeps this function, and so report and
        // dialogs, alive while the preview is open.
        QObject::connect(save, &QAction::triggered, &preview, [&] {
            const QString path = dialogs.saveFileName(&preview, QStringLiteral("ذخيره گزارش"), QDir::homePath(),
                                                      QStringLiteral("PDF (*.pdf)"));
            QString error;
            // An empty path means the save dialog was cancelled, and nothing is written.
            if (!path.isEmpty() && !writeReportPdf(report, path, &error))
                dialogs.message(&preview, QStringLiteral("فايل PDF نوشته نشد.\n%1").arg(error), QStringLiteral("خطا"),
                                Dialogs::Icon::Critical);
        });
    }
    preview.resize(900, 1000);
    preview.exec();
}

} // namespace velmar
