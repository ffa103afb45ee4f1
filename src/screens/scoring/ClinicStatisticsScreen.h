#pragma once

#include "core/statistics/ClinicStatistics.h"
#include "screens/kit/AppContext.h"

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace velmar {

class ClinicStatisticsReport;
class NormHistoryPanel;
class ReportPageView;

// "آمار و هنجار مرکز": the clinic's statistics for a group and period, page by page as the
// report prints them, saved as PDF, and norms derived from the same sample after a
// confirmation that says what replaces what (No by default); every norm table used, to put one
// in use again. It calls the functions velmar-cli's stats, norms derive and norms use call.
class ClinicStatisticsScreen : public QDialog
{
    Q_OBJECT
public:
    explicit ClinicStatisticsScreen(AppContext &context, QWidget *parent = nullptr);
    ~ClinicStatisticsScreen() override;

    void showStatistics(); // CmdShow
    void print();          // CmdPrint: the preview, from which it prints
    void savePdf();        // CmdPdf
    void deriveNorms();    // CmdDerive
    void showNormTables(); // CmdNorms: every norm table used, one to put in use again

    const ClinicStatisticsReport *report() const { return m_report.get(); }

private:
    QList<QWidget *> buildSampleChoice();
    void buildPageArea();
    QList<class QPushButton *> buildButtons();
    void layOut(const QList<QWidget *> &choice, const QList<class QPushButton *> &buttons);
    bool readSample(); // false: the user was told why
    void showPage(int page);

    AppContext &m_ctx;
    QComboBox *m_group;    // CmbGroup: all, or A … G
    QLineEdit *m_from;     // TxtFrom
    QLineEdit *m_to;       // TxtTo
    QComboBox *m_page;     // CmbPage: the summary, then N … C
    ReportPageView *m_view;
    QScrollArea *m_scroll;           // PageView
    NormHistoryPanel *m_normTables;  // FrameNorms, in the page's place
    QStackedWidget *m_area;          // the page or the norm tables
    std::optional<ClinicSample> m_sample;
    std::unique_ptr<ClinicStatisticsReport> m_report;
};

} // namespace velmar
