#pragma once

#include "core/reports/ProfileChart.h"
#include "core/reports/ReportLayout.h"
#include "core/scoring/SubjectScoring.h"
#include "screens/kit/AppContext.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmar {

// What the two chart screens share: the chart painted over the whole window in its screen look,
// the two value rows as labels, the button bar, a hidden box with the details text, and the way
// back to the keying screen.
class ChartScreen : public QWidget
{
    Q_OBJECT
public:
    const ProfileChart &chart() const { return m_chart; }
    QString detailsText() const; // Txtid

    // The one-page report in the preview, from which the user prints it or saves a PDF.
    void printReport();
    // The chart with the details and the saved interpretation as a word-processor document,
    // opened in the desktop's word processor.
    void exportToWord();

Q_SIGNALS:
    void closed();

protected:
    ChartScreen(AppContext &context, const ProfileChart &chart, const QString &details, QWidget *parent);

    // The button bar (Frame2) at its place, with exit and the buttons that follow it, left to right.
    QFrame *buildButtonBar(const QPoint &at, const QList<std::pair<const char *, QString>> &buttons,
                           const QColor &buttonColour);
    QPushButton *button(const char *name) const;
    // How far the controls under the chart's top strip move down for its warnings.
    int drop() const { return Chart::warningDrop(m_chart); }

    virtual ReportLayout report() const = 0;
    virtual QString documentText() const = 0;
    virtual QString pictureCode() const = 0; // names the export's picture file

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    AppContext &m_ctx;

private:
    // Where the document goes: the usual file, unless it holds an earlier document that the user
    // keeps; then a name chosen in the save dialog. Empty: the user chose none.
    QString documentPath();

    ProfileChart m_chart;
    QString m_details;
    QWidget *m_view;
    QPlainTextEdit *m_detailsBox; // Txtid
};

// The profile chart of one subject, with its interpretation panel.
class SubjectChartScreen : public ChartScreen
{
    Q_OBJECT
public:
    SubjectChartScreen(AppContext &context, const SubjectScoring &subject, QWidget *parent = nullptr);
    ~SubjectChartScreen() override;

    void showInterpretationPanel(); // ComdTAF
    void saveInterpretation();      // Command3
    void showSavedInterpretation(); // CmdTafalt
    void showNewInterpretation();   // CmdTafneu

    // Said when the subject's row was deleted on another workstation; the screen then closes.
    static QString deletedElsewhereText() { return QStringLiteral("اين آزمودني در رايانه ديگري حذف شده است"); }

protected:
    ReportLayout report() const override;
    QString documentText() const override;
    QString pictureCode() const override;
    void showEvent(QShowEvent *event) override;

private:
    void buildInterpretationPanel();
    // Whether the note that the saved text was written under another norm table shows.
    void showNormNote(bool shown);

    SubjectScoring m_subject;
    bool m_deletedElsewhere = false;
    std::unique_ptr<class SavedInterpretation> m_saved; // Txttaf2
    QFrame *m_panel;                  // FramTaf
    QPlainTextEdit *m_text;           // Txttaf1
    QLabel *m_normNote;               // LblTafNorm
};

// The couple chart: two subjects' profiles, black and green.
class CoupleChartScreen : public ChartScreen
{
    Q_OBJECT
public:
    CoupleChartScreen(AppContext &context, const SubjectScoring &first, const SubjectScoring &second,
                   QWidget *parent = nullptr);

protected:
    ReportLayout report() const override;
    QString documentText() const override;
    QString pictureCode() const override;

private:
    QString m_chosenCode; // the keying screen's chosen subject: the second one
};

} // namespace velmar
