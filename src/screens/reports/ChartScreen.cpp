#include "screens/reports/ChartScreen.h"

#include "base/Messages.h"
#include "core/reports/ClientReport.h"
#include "core/reports/Interpretation.h"
#include "core/scoring/SubjectScoring.h"
#include "core/settings/ClinicDetails.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/ScreenKit.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

namespace velmar {

namespace {

constexpr int kTwipsPerPixel = 15;

// In the interpretation panel: the text, and the note over it on a saved text written under
// another norm table.
constexpr ScreenKit::Place kInterpretationPlace{180, 120, 8340, 5820};
constexpr ScreenKit::Place kNormNotePlace{180, 120, 8340, 330};

// The chart in its screen look, filling the window; the value rows are labels of their own.
class ChartView final : public QWidget
{
public:
    ChartView(const ProfileChart &chart, QWidget *parent)
        : QWidget(parent)
        , m_chart(chart)
    {
    }

    // Where the keyboard's place shows, in pixels.
    void setFocusFrame(const QRect &frame) { m_focusFrame = frame; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.scale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
        Chart::paint(painter, m_chart, {ChartLook::Screen, true, false});
        // The keyboard's place (the chart takes focus so a screen reader can read its values),
        // shown once the keyboard has moved focus.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            painter.resetTransform();
            painter.setPen(QPen(Qt::black, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(m_focusFrame);
        }
    }

private:
    const ProfileChart &m_chart;
    QRect m_focusFrame;
};

QLabel *valueLabel(QWidget *parent, const QString &name, const QString &text, const QPoint &at, const QColor &colour)
{
    const QByteArray latinName = name.toLatin1();
    auto *label = ScreenKit::add<QLabel>(parent, {ScreenKit::Kind::Label, latinName.constData(), text,
                                                  {at.x(), at.y(), Chart::kValueSize.width(), Chart::kValueSize.height()},
                                                  nullptr, {"MS Sans Serif", 8.25, QFont::Bold}});
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

QLineEdit *hiddenBox(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->hide();
    return box;
}

} // namespace

ChartScreen::ChartScreen(AppContext &context, const ProfileChart &chart, const QString &details, QWidget *parent)
    : QWidget(parent, ScreenKit::kFixedWindowFlags)
    , m_ctx(context)
    , m_chart(chart)
    , m_details(details)
{
    const QSize twips = Chart::windowSize(chart);
    setFixedSize(Twips::size(twips.width(), twips.height()));
    move(Twips::point(ScreenKit::kOpeningPlace.x(), ScreenKit::kOpeningPlace.y()));
    setFont(ScreenKit::captionFont());

    // The whole window: the values and buttons stand on it.
    m_view = ScreenKit::place(new ChartView(m_chart, this),
                              {ScreenKit::Kind::Frame, "Chart", {}, {0, 0, twips.width(), twips.height()}, nullptr, {},
                               ScreenKit::Layer::Under});
    // Painted only: a screen reader reads the values and warnings from its description, once
    // Tab has reached it.
    m_view->setAccessibleName(QStringLiteral("نمودار نيمرخ ") + m_chart.subjects.join(QStringLiteral(" / ")));
    m_view->setAccessibleDescription(Chart::spokenValues(m_chart));
    m_view->setFocusPolicy(Qt::TabFocus);
    const bool couple = chart.kind == ChartKind::Couple;
    QRect values;
    for (int row = 0; row < 2; ++row) {
        const QStringList &texts = row == 0 ? m_chart.profile : m_chart.lowerRow;
        const QList<QPoint> places = Chart::valuePlaces(chart.kind, row == 1);
        for (int f = 0; f < places.size(); ++f)
            values |= valueLabel(this, (row == 0 ? QStringLiteral("LblT_%1") : QStringLiteral("Lblkh_%1")).arg(f + 1),
                                 texts.value(f), places.at(f) + QPoint(0, drop()),
                                 couple && row == 1 ? Chart::secondSubjectText(ChartLook::Screen) : QColor(Qt::black))
                          ->geometry();
    }
    // The chart shows focus as a frame round the values it speaks, crossing no text.
    static_cast<ChartView *>(m_view)->setFocusFrame(values.adjusted(-8, -3, 8, 3));
    m_detailsBox = new QPlainTextEdit(QStringLiteral("مشخصات"), this);
    m_detailsBox->setObjectName(QStringLiteral("Txtid"));
    m_detailsBox->hide();
    // The hidden "draw chart" button of the window; the chart draws itself whenever it shows.
    QPushButton *draw = ScreenKit::button(this, "Command1", QStringLiteral("رسم نمودار"), {0, 0, 100, 100});
    draw->hide();
    connect(draw, &QPushButton::clicked, m_view, qOverload<>(&QWidget::update));
}

QFrame *ChartScreen::buildButtonBar(const QPoint &at, const QList<std::pair<const char *, QString>> &buttons,
                                    const QColor &buttonColour)
{
    auto *bar = ScreenKit::add<QFrame>(this, {ScreenKit::Kind::Frame, "Frame2", {}, {at.x(), at.y() + drop(), 6555, 675}});
    bar->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black; border: 1px solid #555; border-radius: 3px; }"
                                      "QPushButton:focus { border: 2px solid black; }")
                           .arg(buttonColour.name()));
    // Each button reaches to the next one's place; the last one has the room its caption needs.
    constexpr int kLefts[] = {135, 1620, 2745, 3870};
    QList<QWidget *> readingOrder{m_view}; // the chart, then the buttons right to left
    for (int i = 0; i < buttons.size(); ++i) {
        const int width = i + 1 < buttons.size() ? kLefts[i + 1] - kLefts[i] - 90 : 1500;
        readingOrder.insert(1, ScreenKit::button(bar, buttons.at(i).first, buttons.at(i).second, {kLefts[i], 75, width, 525}));
    }
    for (qsizetype i = 1; i < readingOrder.size(); ++i)
        setTabOrder(readingOrder.at(i - 1), readingOrder.at(i));
    // Exit is the window's cancel button.
    auto *exit = bar->findChild<QPushButton *>(QStringLiteral("Command4"));
    connect(bar->findChild<QPushButton *>(QStringLiteral("Cmdprint")), &QPushButton::clicked, this,
            &ChartScreen::printReport);
    connect(bar->findChild<QPushButton *>(QStringLiteral("Cmdword")), &QPushButton::clicked, this,
            &ChartScreen::exportToWord);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, exit, &QPushButton::click);
    return bar;
}

QPushButton *ChartScreen::button(const char *name) const
{
    return findChild<QPushButton *>(QString::fromLatin1(name));
}

void ChartScreen::printReport()
{
    m_ctx.dialogs.showReport(this, report());
}

QString ChartScreen::documentPath()
{
    QString path = ClientReport::documentFile();
    while (QFileInfo::exists(path)) {
        const QString question = QStringLiteral("اين سند از پيش هست:\n") + QChar(0x2066) + QDir::toNativeSeparators(path)
                                 + QChar(0x2069) + QStringLiteral("\nسند تازه جاي آن را بگيرد؟");
        if (m_ctx.dialogs.message(this, question, Messages::noticeTitle(), Dialogs::Icon::Question, Dialogs::Buttons::YesNoSafe)
            == Dialogs::Answer::Yes)
            return path;
        QString chosen = m_ctx.dialogs.saveFileName(this, QStringLiteral("ذخيره سند Word"), path,
                                                          QStringLiteral("Word (*.docx)"));
        if (chosen.isEmpty())
            return {};
        if (chosen.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
            return chosen; // the save dialog asks itself before it takes a file that exists
        path = chosen + QStringLiteral(".docx");
    }
    return path;
}

void ChartScreen::exportToWord()
{
    const QString path = documentPath();
    if (path.isEmpty())
        return;
    QString error;
    if (!ClientReport::exportDocument(m_ctx.programFolder, pictureCode(), chart(), documentText(), path, &error)) {
        m_ctx.dialogs.message(this, Messages::withDetail(QStringLiteral("سند Word ساخته نشد."), error),
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    if (!m_ctx.dialogs.openAddress(QUrl::fromLocalFile(path)))
        m_ctx.dialogs.message(this,
                              QStringLiteral("برنامه اي براي باز کردن سند پيدا نشد. سند در اين مسير ذخيره شد:") + u'\n'
                                  + QDir::toNativeSeparators(path),
                              Messages::noticeTitle(), Dialogs::Icon::Information);
    // The path on a line of its own, left to right inside the right-to-left message; told every
    // time, since the file may be one the user chose.
    m_ctx.dialogs.message(this,
                          QStringLiteral("فايل شما ساخته شد:\n") + QChar(0x2066) + QDir::toNativeSeparators(path)
                              + QChar(0x2069),
                          Dialogs::autoClosingTitle(), Dialogs::Icon::Information);
}

QString ChartScreen::detailsText() const
{
    return m_details; // as composed, CR LF kept (the box shows it)
}

void ChartScreen::showEvent(QShowEvent *event)
{
    // Every activation draws the profile afresh and takes the details text.
    m_view->update();
    m_detailsBox->setPlainText(m_details);
    QWidget::showEvent(event);
}

void ChartScreen::closeEvent(QCloseEvent *event)
{
    Q_EMIT closed(); // the keying screen comes back
    QWidget::closeEvent(event);
}

// ---- the single subject's chart -----------------------------------------------------------------

SubjectChartScreen::SubjectChartScreen(AppContext &context, const SubjectScoring &subject, QWidget *parent)
    : ChartScreen(context, ClientReport::chartOf(subject), subject.description, parent)
    , m_subject(subject)
    , m_saved(std::make_unique<SavedInterpretation>(context.store))
{
    setObjectName(QStringLiteral("FrmNemudar1"));
    setWindowTitle(QStringLiteral("مشاهده نمودار - ") + chart().subjects.join(QString()));
    // What the keying screen hands over besides the scores, for the report.
    hiddenBox(this, "Text15", subject.code);
    hiddenBox(this, "Text10", subject.subject.sex);
    hiddenBox(this, "Text6", subject.subject.age);
    hiddenBox(this, "Text11", subject.subject.maritalStatus);
    hiddenBox(this, "Text7", subject.subject.education);
    // The fifteen stock paragraphs, N1 … C3.
    for (Factor f : kFactors)
        for (auto level : {Interpretation::Level::High, Interpretation::Level::Average, Interpretation::Level::Low}) {
            auto *box = new QPlainTextEdit(Interpretation::paragraph(f, level), this);
            box->setObjectName(factorLetter(f) + QString::number(int(level)));
            box->hide();
        }

    buildButtonBar({1485, 7020},
                   {{"Command4", QStringLiteral("خروج")},
                    {"Cmdprint", QStringLiteral("پرينت")},
                    {"ComdTAF", QStringLiteral("تفسير")},
                    {"Cmdword", QStringLiteral("خروجي  Word")}},
                   QColor(102, 221, 147));
    connect(button("ComdTAF"), &QPushButton::clicked, this, &SubjectChartScreen::showInterpretationPanel);
    buildInterpretationPanel();

    // Load: a subject row to save the interpretation in, then the saved one bound to it; none
    // for a subject another workstation deleted, which the screen says once shown, and closes.
    QString error;
    m_deletedElsewhere = deletedElsewhere(m_ctx.store, subject.code, &error);
    if (m_deletedElsewhere)
        return;
    ensureSubjectRow(m_ctx.store, subject.code, &error);
    m_saved->BindSavedInterpretation(subject.code, &error);
}

void SubjectChartScreen::showEvent(QShowEvent *event)
{
    ChartScreen::showEvent(event);
    if (!m_deletedElsewhere)
        return;
    // Once the show has returned to the navigator, so that the keying screen it hid comes back.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_ctx.dialogs.message(this, deletedElsewhereText(), Messages::noticeTitle(), Dialogs::Icon::Warning);
            close();
        },
        Qt::QueuedConnection);
}

SubjectChartScreen::~SubjectChartScreen() = default;

// Printing and the export take the saved interpretation, never the panel's unsaved text.
ReportLayout SubjectChartScreen::report() const
{
    return ClientReport::profile(m_subject, m_saved->text(), loadClinicData(m_ctx.store, m_ctx.programFolder));
}

QString SubjectChartScreen::documentText() const
{
    return ClientReport::documentText(m_subject.description, m_saved->text());
}

QString SubjectChartScreen::pictureCode() const
{
    return m_subject.code;
}

void SubjectChartScreen::buildInterpretationPanel()
{
    // Under the top strip (the norms and the warnings stay in sight), down to the button bar: the
    // text and, under it, its buttons.
    using ScreenKit::Kind;
    const QList<QWidget *> made = ScreenKit::addControls(
        this, {{Kind::Frame, "FramTaf", {}, {45, 330 + drop(), 8700, 6690}},
               {Kind::TextBox, "Txttaf1", {}, kInterpretationPlace, "FramTaf", {"B Nazanin", 14.25, QFont::Bold}}});
    m_panel = static_cast<QFrame *>(made.at(0));
    m_panel->setAutoFillBackground(true);
    ScreenKit::coverWhileShown(m_panel);
    m_panel->setStyleSheet(QStringLiteral("QFrame#FramTaf { background-color: rgb(134, 191, 135); }"
                                          "QPushButton { background-color: rgb(102, 221, 147); color: black; border: 1px solid #555;"
                                          " border-radius: 3px; }"
                                          "QPushButton:focus { border: 2px solid black; }"));
    m_panel->hide();
    // Over the text, only while a saved one written under another norm table is shown.
    m_normNote = ScreenKit::label(m_panel, "LblTafNorm", QStringLiteral("اين تفسير با جدول هنجار ديگري نوشته شده است"),
                                  kNormNotePlace);
    m_normNote->setAlignment(Qt::AlignCenter);
    ScreenKit::fixedColours(m_normNote, Qt::black, QColor(255, 236, 160));
    m_normNote->setAutoFillBackground(true);
    m_normNote->hide();
    m_text = static_cast<QPlainTextEdit *>(made.at(1));
    m_text->setAccessibleName(QStringLiteral("تفسير"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScreenKit::rightToLeftText(m_text);
    ScreenKit::tabLeavesBox(m_text);
    ScreenKit::fixedColours(m_text, Qt::black, QColor(192, 255, 192));
    ScreenKit::addButtons<SubjectChartScreen>(
        this, m_panel,
        {{"Command3", QStringLiteral("ذخيره تفسير"), {6930, 6120, 1500, 465}, &SubjectChartScreen::saveInterpretation},
         {"CmdTafalt", QStringLiteral("مشاهده تفسير ذخيره شده"), {4365, 6120, 2445, 465},
          &SubjectChartScreen::showSavedInterpretation},
         {"CmdTafneu", QStringLiteral("مشاهده تفسير جديد"), {2115, 6120, 2085, 465}, &SubjectChartScreen::showNewInterpretation}});
    QPushButton *close = ScreenKit::button(m_panel, "Command2", QStringLiteral("بستن"), {270, 6120, 1185, 465});
    // Closed, it gives the focus back to the button that opened it.
    connect(close, &QPushButton::clicked, this, [this] {
        m_panel->hide();
        button("ComdTAF")->setFocus(Qt::OtherFocusReason);
    });
}

void SubjectChartScreen::showInterpretationPanel()
{
    m_panel->show();
    m_panel->raise();
    ScreenKit::focusFirstControl(m_panel);
}

void SubjectChartScreen::showNormNote(bool shown)
{
    // The text gives the note its height while it shows.
    const ScreenKit::Place box = kInterpretationPlace;
    const int note = shown ? kNormNotePlace.height + 60 : 0;
    m_text->setGeometry(ScreenKit::Place{box.left, box.top + note, box.width, box.height - note}.rect());
    m_normNote->setVisible(shown);
}

void SubjectChartScreen::showNewInterpretation()
{
    showNormNote(false);
    m_text->setPlainText(Interpretation::build(m_subject));
}

void SubjectChartScreen::showSavedInterpretation()
{
    showNormNote(m_saved->madeUnderOtherNorms());
    m_text->setPlainText(m_saved->text());
}

void SubjectChartScreen::saveInterpretation()
{
    // Stored with CR LF line ends, as the new interpretation has them.
    QString text = m_text->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    QString error;
    if (!m_saved->save(text, &error)) {
        // The text stays in the panel, to save again.
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::interpretationNotSaved(), error),
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    showNormNote(false); // written now, under the table in use
    m_ctx.dialogs.autoClosingMessage(this, Messages::saved());
}

// ---- the couple chart ---------------------------------------------------------------------------

CoupleChartScreen::CoupleChartScreen(AppContext &context, const SubjectScoring &first, const SubjectScoring &second,
                               QWidget *parent)
    : ChartScreen(context, ClientReport::coupleChartOf(first, second),
                  coupleDescription(first.description, second.description), parent)
    , m_chosenCode(second.code)
{
    setObjectName(QStringLiteral("FrmNemudarzooj"));
    setWindowTitle(QStringLiteral("نمودار زوجي - ") + chart().subjects.join(QStringLiteral(" / ")));
    buildButtonBar({2475, 7065},
                   {{"Command4", QStringLiteral("خروج")},
                    {"Cmdprint", QStringLiteral("پرينت")},
                    {"Cmdword", QStringLiteral("خروجي  Word")}},
                   QColor(192, 192, 0));
}

} // namespace velmar

namespace velmar {

ReportLayout CoupleChartScreen::report() const
{
    return ClientReport::couple(chart(), detailsText(), loadClinicData(m_ctx.store, m_ctx.programFolder));
}

QString CoupleChartScreen::documentText() const
{
    return ClientReport::coupleDocumentText(detailsText());
}

QString CoupleChartScreen::pictureCode() const
{
    return m_chosenCode;
}

} // namespace velmar
