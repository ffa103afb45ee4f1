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

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace velmar {

// One page of the report, drawn by its own painter at the width of the view.
class ReportPageView : public QWidget
{
public:
    using QWidget::QWidget;

    void setPage(const ClinicStatisticsReport *report, int page)
    {
        m_report = report;
        m_page = page;
        update();
    }

    void fitWidth(int width)
    {
        resize(width, width * ReportRenderer::kPageHeight / ReportRenderer::kPageWidth);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!m_report)
            return;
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
    setFixedSize(Twips::size(11400, 8400));
    setFont(ScreenKit::captionFont());

    // Right to left in twips from the window's left edge: the choice of sample on top, each box
    // after its caption; the page shown, and the page under them.
    using ScreenKit::Kind;
    const QList<QWidget *> made = ScreenKit::addControls(
        this, {{Kind::Label, "LblGroup", QStringLiteral("گروه"), {10500, 150, 750, 420}},
               {Kind::List, "CmbGroup", {}, {9300, 150, 1150, 420}},
               {Kind::Label, "LblFrom", QStringLiteral("از تاريخ"), {8250, 150, 950, 420}},
               {Kind::LineEdit, "TxtFrom", {}, {6750, 150, 1450, 420}},
               {Kind::Label, "LblTo", QStringLiteral("تا تاريخ"), {5800, 150, 900, 420}},
               {Kind::LineEdit, "TxtTo", {}, {4300, 150, 1450, 420}},
               {Kind::Label, "LblPage", QStringLiteral("صفحه"), {2600, 150, 450, 420}},
               {Kind::List, "CmbPage", {}, {150, 150, 2400, 420}}});
    m_group = static_cast<QComboBox *>(made.at(1));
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
    m_page->addItem(QStringLiteral("خلاصه عامل ها"));
    for (Factor f : kFactors)
        m_page->addItem(QStringLiteral("%1 (%2)").arg(factorName(f), factorLetter(f)));
    ScreenKit::nameAfter(static_cast<QLabel *>(made.at(6)), m_page);
    connect(m_page, &QComboBox::currentIndexChanged, this, &ClinicStatisticsScreen::showPage);

    m_scroll = ScreenKit::place(new QScrollArea(this), {Kind::Frame, "PageView", {}, {150, 720, 11100, 6780}});
    m_scroll->setAccessibleName(QStringLiteral("گزارش آمار مرکز"));
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#PageView:focus { border: 2px solid palette(highlight); }"));
    m_view = new ReportPageView;
    m_scroll->setWidget(m_view);
    m_view->fitWidth(m_scroll->viewport()->width());

    const QList<QPushButton *> buttons = ScreenKit::addButtons<ClinicStatisticsScreen>(
        this, this,
        {{"CmdShow", QStringLiteral("نمايش"), {3100, 150, 1150, 420}, &ClinicStatisticsScreen::showStatistics},
         {"CmdPrint", QStringLiteral("چاپ"), {9600, 7650, 1650, 555}, &ClinicStatisticsScreen::print},
         {"CmdPdf", QStringLiteral("ذخيره PDF"), {7800, 7650, 1650, 555}, &ClinicStatisticsScreen::savePdf},
         {"CmdDerive", QStringLiteral("ساخت هنجار از اين نمونه"), {4650, 7650, 3000, 555},
          &ClinicStatisticsScreen::deriveNorms},
         {"CmdNorms", QStringLiteral("جدول هاي هنجار"), {1800, 7650, 2700, 555}, &ClinicStatisticsScreen::showNormTables},
         {"CmdExit", QStringLiteral("خروج"), {150, 7650, 1500, 555}, &ClinicStatisticsScreen::reject}});
    for (QPushButton *button : buttons)
        button->setAutoDefault(false);
    // Over the page; another table in use moves the histograms' T = 50 marks.
    m_normTables = ScreenKit::place(new NormHistoryPanel(m_ctx, this), {Kind::Panel, "FrameNorms", {}, {150, 720, 11100, 6780}});
    connect(m_normTables, &NormHistoryPanel::normsChanged, this, [this] {
        if (m_report && readSample())
            showPage(m_page->currentIndex());
    });
    ScreenKit::placeScreen(*this, m_ctx.programFolder, {1200, 400});
}

void ClinicStatisticsScreen::showNormTables()
{
    m_normTables->open();
}

ClinicStatisticsScreen::~ClinicStatisticsScreen() = default;

bool ClinicStatisticsScreen::readSample()
{
    ResultsExport::Selection selection;
    for (const auto &[box, day] : {std::pair{m_from, &selection.from}, std::pair{m_to, &selection.to}}) {
        const QString text = box->text().trimmed();
        if (text.isEmpty())
            continue;
        *day = readPersianDate(text);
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
    m_view->fitWidth(m_scroll->viewport()->width());
    m_view->setPage(m_report.get(), page);
}

void ClinicStatisticsScreen::showStatistics()
{
    if (readSample())
        showPage(m_page->currentIndex());
}

void ClinicStatisticsScreen::print()
{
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
    const std::optional<DerivedNorms> derived = velmar::deriveNorms(*m_sample, kDefaultNormMinimum, &refusal);
    if (!derived) {
        m_ctx.dialogs.message(this, refusal, Messages::errorTitle(), Dialogs::Icon::Warning);
        return;
    }
    const QString text = m_ctx.dialogs.inputBox(this, QStringLiteral("منبع هنجار تازه (مثلاً نام مرکز و سال هنجاريابي):"),
                                                ClinicStatisticsReport::heading());
    if (text.trimmed().isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, QStringLiteral("بي منبع، هنجاري ساخته نشد"));
        return;
    }
    const NormTable current = NormTable::load(m_ctx.store);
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
    if (!loadDerivedNorms(m_ctx.store, *derived, source, m_ctx.clock.now(), &refused, &problem)) {
        m_ctx.dialogs.message(this,
                              refused ? problem : Messages::withDetail(Messages::normsNotSaved(), problem),
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    m_ctx.dialogs.message(this, Messages::normsReplaced(NormSource{source, false}.note()), Messages::messageTitle(),
                          Dialogs::Icon::Information);
    m_normTables->refresh();
    // The histograms' T = 50 marks now follow the new table.
    if (readSample())
        showPage(m_page->currentIndex());
}

} // namespace velmar
