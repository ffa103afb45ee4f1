#pragma once

#include <QString>

class QWidget;

namespace velmar {

class Dialogs;
class PagedReport;
class ReportLayout;

// The report preview window: pages as they will print, the printer's own buttons, and one
// more to save the report as a PDF file. Returns when the window closes.
void showReportPreview(const ReportLayout &report, Dialogs &dialogs, QWidget *parent);
void showReportPreview(const PagedReport &report, Dialogs &dialogs, QWidget *parent);

// Saves the report as a PDF file where the user chooses: the save dialog proposes the report's
// file name in the folder reports were last saved into (Dialogs::reportFolder), ".pdf" is added
// to a name without it, and the outcome is told: saved, or not written with the reason.
void saveReportAsPdf(const PagedReport &report, Dialogs &dialogs, QWidget *owner, const QString &title);

} // namespace velmar
