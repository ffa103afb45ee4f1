#pragma once

class QWidget;

namespace velmar {

class Dialogs;
class PagedReport;
class ReportLayout;

// The report preview window: pages as they will print, the printer's own buttons, and one
// more to save the report as a PDF file. Returns when the window closes.
void showReportPreview(const ReportLayout &report, Dialogs &dialogs, QWidget *parent);
void showReportPreview(const PagedReport &report, Dialogs &dialogs, QWidget *parent);

} // namespace velmar
