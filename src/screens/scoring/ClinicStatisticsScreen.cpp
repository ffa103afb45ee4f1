/*
 * Builds the modal clinic-statistics dialog: a row choosing group, period and page, a stacked area
 * that shows either one report page or the norm-table panel, and a button bar. readSample turns
 * the chosen group and dates into a selection, reads the clinic sample and the norm table from the
 * store, and replaces m_sample and m_report only when every read succeeds. showPage then hands the
 * current report and page index to the page view, which paints it scaled to its width. Print and
 * PDF reuse the report already built, while deriving norms always rereads the sample, asks for a
 * source and a confirmation, stores the new table and rebuilds the report.
 */
#include "screens/scoring/ClinicStatisticsScreen.h"

#include "base/Clock.h"
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "base/Twips.h"
#include "core/reports/ClinicStatisticsReport.h"
#include "core/reports/PagedReport.h"
#include "core/reports/ReportRenderer.h"
#include "core/scoring/NormTable.h"
#include "core/settings/ClinicDetails.h"
#include "core/subjects/Registration.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/ReportPreview.h"
#include "screens/kit/ScreenKit.h"
#include "screens/scoring/NormHistoryPanel.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace velmar {

// One page of the report, drawn by its own painter at the width of the view: as high as a page of
// that width, which the scroll area that holds it keeps to.
class ReportPageView : public QWidget
{
public:
    ReportPageView()
    {
        // Height-for-width lets the layout ask heightForWidth, so the page keeps its proportions
        // at any width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The view keeps only the pointer, so every path that replaces the screen's report goes on to
    // showPage, which calls this again with the new one.
    void setPage(const ClinicStatisticsReport *report, int page)
    {
        m_report = report;
        m_page = page;
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    // The multiplication comes before the integer division, so the ratio is not truncated before
    // the width is applied.
    int heightForWidth(int width) const override { return width * ReportRenderer::kPageHeight / ReportRenderer::kPageWidth; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // Before any sample has been read, the view is a blank white page.
        if (!m_report)
            return;
        // The scale maps page units onto the widget's pixels, so paintPage draws in page
        // coordinates whatever size the view has.
        painter.scale(qreal(width()) / ReportRenderer::kPageWidth, qreal(height()) / ReportRenderer::kPageHeight);
        m_report->paintPage(painter, m_page);
    }

private:
    const ClinicStatisticsReport *m_report = nullptr;
    int m_page = 0;
};

namespace {

QString dateProblem(const QString &text)
{
    // Shown when a date box cannot be read. It quotes the text as typed and gives an example of
    // the expected year/month/day form.
    return QStringLiteral("تاريخ «%1» خوانده نشد؛ آن را مانند 1403/01/06 بنويسيد.").arg(text);
}

} // namespace

ClinicStatisticsScreen::ClinicStatisticsScreen(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("FrmAmar"));
    setWindowTitle(ClinicStatisticsReport::heading());
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setFont(ScreenKit::captionFont());

    // Laid out by Qt, right to left: the choice of sample on top, each box after its caption, and
    // the page shown; under them the page, or the norm tables in its place; the buttons at the foot.
    const QList<QWidget *> sample = buildSampleChoice();
    // The sample choice is built first because layOut needs m_page, and buildPageArea must have
    // made m_area before layOut adds it.
    buildPageArea();
    layOut(sample, buildButtons());

    ScreenKit::placeScreen(*this, m_ctx.programFolder, {1200, 400});
    // 11400 by 8400 twips, or what the layout wants under the skin where that is more.
    setFixedSize(Twips::size(11400, 8400).expandedTo(minimumSizeHint()));
}

QList<QWidget *> ClinicStatisticsScreen::buildSampleChoice()
{
    using ScreenKit::Kind;
    QList<QWidget *> made = ScreenKit::addControls(
        this, {{Kind::Label, "LblGroup", QStringLiteral("گروه"), {}},
               {Kind::List, "CmbGroup", {}, {}},
               {Kind::Label, "LblFrom", QStringLiteral("از تاريخ"), {}},
               {Kind::LineEdit, "TxtFrom", {}, {}},
               {Kind::Label, "LblTo", QStringLiteral("تا تاريخ"), {}},
               {Kind::LineEdit, "TxtTo", {}, {}},
               {Kind::Label, "LblPage", QStringLiteral("صفحه"), {}},
               {Kind::List, "CmbPage", {}, {}}});
    // The indexes follow the order passed to addControls: labels are at even positions and their
    // controls at the odd ones.
    m_group = static_cast<QComboBox *>(made.at(1));
    // The "all" entry carries empty data, which readSample takes as no group condition.
    m_group->addItem(QStringLiteral("همه"), QString());
    for (const QString &group : Registration::groupTexts())
        m_group->addItem(group, group);
    ScreenKit::nameAfter(static_cast<QLabel *>(made.at(0)), m_group);
    m_from = static_cast<QLineEdit *>(made.at(3));
    // Empty boxes choose no period: they say so, rather than show dates that look chosen.
    const QString allDates = QStringLiteral("همه تاريخ ها");
    m_from->setPlaceholderText(allDates);
    ScreenKit::nameAfter(static_cast<QLabel *>(made.at(2)), m_from);
    m_to = static_cast<QLineEdit *>(made.at(5));
    m_to->setPlaceholderText(allDates);
    ScreenKit::nameAfter(static_cast<QLabel *>(made.at(4)), m_to);
    m_page = static_cast<QComboBox *>(made.at(7));
    // Index 0 is the summary, then one entry per factor in kFactors order. The combo index goes
    // unchanged to paintPage as the page number.
    m_page->addItem(QStringLiteral("خلاصه عامل ها"));
    for (Factor f : kFactors)
        m_page->addItem(QStringLiteral("%1 (%2)").arg(factorName(f), factorLetter(f)));
    ScreenKit::nameAfter(static_cast<QLabel *>(made.at(6)), m_page);
    // Changing the page only repaints from the report already built; nothing is reread.
    connect(m_page, &QComboBox::currentIndexChanged, this, &ClinicStatisticsScreen::showPage);
    return made;
}

// The page, or the norm tables in its place; another table in use moves the histograms' T = 50
// marks.
void ClinicStatisticsScreen::buildPageArea()
{
    using ScreenKit::Kind;
    m_scroll = ScreenKit::place(new QScrollArea(this), {Kind::Frame, "PageView", {}, {}});
    m_scroll->setAccessibleName(QStringLiteral("گزارش آمار مرکز"));
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#PageView:focus { border: 2px solid palette(highlight); }"));
    m_view = new ReportPageView;
    // With the widget resizable, the view's width follows the viewport and its height follows
    // through heightForWidth.
    m_scroll->setWidgetResizable(true); // the page as wide as the view
    m_scroll->setWidget(m_view);
    m_normTables = ScreenKit::place(new NormHistoryPanel(m_ctx, this), {Kind::Panel, "FrameNorms", {}, {}});
    // The report is rebuilt only when one is already shown. If the reread fails, the old page
    // stays.
    connect(m_normTables, &NormHistoryPanel::normsChanged, this, [this] {
        if (m_report && readSample())
            showPage(m_page->currentIndex());
    });
    // The scroll area is added first, so the page is what the stack shows at the start.
    m_area = new QStackedWidget(this);
    m_area->addWidget(m_scroll);
    m_area->addWidget(m_normTables);
    // Closing the norm panel brings the page back in its place.
    connect(m_normTables, &NormHistoryPanel::closed, this, [this] { m_area->setCurrentWidget(m_scroll); });
}

QList<QPushButton *> ClinicStatisticsScreen::buildButtons()
{
    QList<QPushButton *> buttons = ScreenKit::addButtons<ClinicStatisticsScreen>(
        this, this,
        {{"CmdShow", QStringLiteral("نمايش"), {}, &ClinicStatisticsScreen::showStatistics},
         {"CmdPrint", QStringLiteral("چاپ"), {}, &ClinicStatisticsScreen::print},
         {"CmdPdf", QStringLiteral("ذخيره PDF"), {}, &ClinicStatisticsScreen::savePdf},
         {"CmdDerive", QStringLiteral("ساخت هنجار از اين نمونه"), {}, &ClinicStatisticsScreen::deriveNorms},
         {"CmdNorms", QStringLiteral("جدول هاي هنجار"), {}, &ClinicStatisticsScreen::showNormTables},
         {"CmdExit", QStringLiteral("خروج"), {}, &ClinicStatisticsScreen::reject}});
    // With autoDefault off, focusing a button does not make it the dialog's default.
    for (QPushButton *button : buttons)
        button->setAutoDefault(false);
    return buttons;
}

// The sample's choice and the page's on top (show beside the choice), the page area, then the
// other buttons at the foot, exit apart.
void ClinicStatisticsScreen::layOut(const QList<QWidget *> &choice, const QList<QPushButton *> &buttons)
{
    auto *sample = new QHBoxLayout;
    // Positions 0 to 5 are the group, from and to labels with their boxes; position 6 is the page
    // caption, and position 7 is m_page.
    for (QWidget *control : choice.mid(0, 6)) // group, from, to
        sample->addWidget(control);
    // buildButtons returns CmdShow first, CmdExit last and the other four in between, which this
    // split relies on.
    sample->addWidget(buttons.first()); // CmdShow
    sample->addStretch(1);
    sample->addWidget(choice.at(6));
    sample->addWidget(m_page);
    auto *foot = new QHBoxLayout;
    for (QPushButton *button : buttons.mid(1, 4))
        foot->addWidget(button);
    foot->addStretch(1);
    foot->addWidget(buttons.last());
    auto *column = new QVBoxLayout(this);
    column->addLayout(sample);
    // A stretch factor of 1 gives the page area all the spare height.
    column->addWidget(m_area, 1);
    column->addLayout(foot);
}

void ClinicStatisticsScreen::showNormTables()
{
    // The panel is opened before it is shown in the page's place.
    m_normTables->open();
    m_area->setCurrentWidget(m_normTables);
}

ClinicStatisticsScreen::~ClinicStatisticsScreen() = default;

bool ClinicStatisticsScreen::readSample()
{
    ResultsExport::Selection selection;
    // Both boxes get the same handling. An empty box leaves its end of the period unset.
    for (const auto &[box, day] : {std::pair{m_from, &selection.from}, std::pair{m_to, &selection.to}}) {
        const QString text = box->text().trimmed();
        if (text.isEmpty())
            continue;
        *day = readPersianDate(text);
        // The first unreadable date stops the read with a warning, and the previous report stays.
        if (!*day) {
            m_ctx.dialogs.message(this, dateProblem(text), Messages::errorTitle(), Dialogs::Icon::Warning);
            return false;
        }
    }
    const QString group = m_group->currentData().toString();
    if (!group.isEmpty())
        selection.conditions << ResultsExport::Selection::inGroup(group);
    ClinicSample sample;
    QString error;
    // The sample and the norms are both read before anything is replaced, so any failure leaves
    // the previous sample and report as they were.
    if (!readClinicSample(m_ctx.store, selection, &sample, &error)) {
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::readFailed(), error), Messages::errorTitle(),
                              Dialogs::Icon::Critical);
        return false;
    }
    const NormTable norms = NormTable::load(m_ctx.store);
    if (norms.readFailed()) {
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::readFailed(), norms.error()), Messages::errorTitle(),
                              Dialogs::Icon::Critical);
        return false;
    }
    m_sample = sample;
    m_report = std::make_unique<ClinicStatisticsReport>(
        clinicStatistics(sample), norms, loadClinicData(m_ctx.store, m_ctx.programFolder).name,
        sampleDescription(group, m_from->text().trimmed(), m_to->text().trimmed()));
    return true;
}

void ClinicStatisticsScreen::showPage(int page)
{
    m_view->setPage(m_report.get(), page);
}

void ClinicStatisticsScreen::showStatistics()
{
    if (readSample())
        showPage(m_page->currentIndex());
}

void ClinicStatisticsScreen::print()
{
    // The report last built is reused even if the choices have changed since then. A sample is
    // read only when no report exists yet.
    if (!m_report && !readSample())
        return;
    showPage(m_page->currentIndex());
    m_ctx.dialogs.showReport(this, *m_report);
}

void ClinicStatisticsScreen::savePdf()
{
    if (!m_report && !readSample())
        return;
    showPage(m_page->currentIndex());
    saveReportAsPdf(*m_report, m_ctx.dialogs, this, ClinicStatisticsReport::heading());
}

void ClinicStatisticsScreen::deriveNorms()
{
    // Always from the sample as chosen now, which is also what the screen then shows.
    if (!readSample())
        return;
    showPage(m_page->currentIndex());
    QString refusal;
    // When the sample cannot give norms, the call returns none and fills refusal with the reason
    // shown to the user.
    const std::optional<DerivedNorms> derived = velmar::deriveNorms(*m_sample, kDefaultNormMinimum, &refusal);
    if (!derived) {
        m_ctx.dialogs.message(this, refusal, Messages::errorTitle(), Dialogs::Icon::Warning);
        return;
    }
    const QString text = m_ctx.dialogs.inputBox(this, QStringLiteral("منبع هنجار تازه (مثلاً نام مرکز و سال هنجاريابي):"),
                                                ClinicStatisticsReport::heading());
    // A blank or cancelled source ends the run before anything is stored.
    if (text.trimmed().isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, QStringLiteral("بي منبع، هنجاري ساخته نشد"));
        return;
    }
    // The table in use is loaded here only to name it in the question.
    const NormTable current = NormTable::load(m_ctx.store);
    // The stored source combines the typed text with today's date from the context's clock.
    const QString source = derived->source(text, m_ctx.clock.now().date());
    const QString question =
        QStringLiteral("جدول هنجار در حال استفاده («%1») با جدولي که از نمونه اين مرکز ساخته شد جايگزين شود؟\n\n"
                       "منبع تازه: %2\n\nاز آن پس نمره هاي T همه آزمودني ها در نمودار، گزارش و خروجي ها از جدول تازه خوانده مي شود.")
            .arg(current.source().note(), source);
    // Every client's T scores change: Enter and Esc answer No.
    if (m_ctx.dialogs.message(this, question, Messages::noticeTitle(), Dialogs::Icon::Question, Dialogs::Buttons::YesNoSafe)
        != Dialogs::Answer::Yes)
        return;
    bool refused = false;
    QString problem;
    // A refusal is shown as it stands; any other failure is wrapped in the not-saved message with
    // its detail.
    if (!loadDerivedNorms(m_ctx.store, *derived, source, m_ctx.clock.now(), &refused, &problem)) {
        m_ctx.dialogs.message(this,
                              refused ? problem : Messages::withDetail(Messages::normsNotSaved(), problem),
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    m_ctx.dialogs.message(this, Messages::normsReplaced(NormSource{source, false}.note()), Messages::messageTitle(),
                          Dialogs::Icon::Information);
    // The panel's list of tables is refreshed so the newly stored table appears in it.
    m_normTables->refresh();
    // The histograms' T = 50 marks now follow the new table.
    if (readSample())
        showPage(m_page->currentIndex());
}

} // namespace velmar
