/*
 * Builds the main window from fixed twip geometry: the constructor creates the main menu, the link
 * buttons and the hidden side panels, and startUp must then run once before the window is shown.
 * Record sets are opened only in startUp, so ClosePanels and closeEvent check that the subjects
 * set exists before refreshing it. Hover hints come from an event filter on the menu frame and on
 * the hinted buttons, and the window's own mouse tracking clears them over empty space. Leaving
 * for the keying or lookup screen hides the window and sets the exit-prompt flag to "1", which
 * makes a later close skip the exit prompt.
 */
#include "Frm1.h"
#include "ScreenStyle.h"

#include "AppVersion.h"
#include "ClickableLabel.h"
#include "Messages.h"
#include "capture/AnswersRow.h"
#include "capture/FrmTest.h"
#include "scoring/FrmkLID.h"
#include "Dialogs.h"
#include "SingleInstanceGuard.h"
#include "Twips.h"
#include "WebAddresses.h"
#include "settings/ClinicDetails.h"
#include "settings/SettingsPanels.h"
#include "settings/ApplySkin.h"
#include "store/DataStore.h"
#include "store/ProgramFolder.h"
#include "store/RecordSet.h"
#include "subjects/FrmCode.h"
#include "subjects/RegistrationPanel.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace velmar {

namespace {

// A rectangle in twips; rect() turns it into pixels through Twips::rect, so every constant below
// is in twips.
struct Geometry {
    int left, top, width, height;
    QRect rect() const { return Twips::rect(left, top, width, height); }
};

// Main menu, top to bottom.
struct MenuButton {
    // buildMenu finds Command1, Command2, Command3, Command4, Command9 and Command6 by this object
    // name to connect their clicks, so renaming an entry here drops its connection.
    const char *name;
    QString caption;
    QString hint; // empty: the button leaves the hint bar alone
};

// Built once on first call; list order sets each button's vertical place in the menu frame.
const QList<MenuButton> &menuButtons()
{
    static const QList<MenuButton> buttons = {
        {"Command1", QStringLiteral("ثبت نام آزمودني"),
         QStringLiteral(" شما بايد هر آزمودني را ابتدا ثبت نام کرده و سپس روي دکمه اجراي تست کليک کرده و کد آزمودني را وارد کنيد")},
        {"Command2", QStringLiteral("اجراي تست"),
         QStringLiteral(" جهت جواب دادن به سؤالها روي اين دکمه کليک کنيد و کد آزمودني مورد نظر را وارد کنيد ")},
        {"Command3", QStringLiteral("کليد گذاري"), QStringLiteral(" جهت کليد گذاري روي اين دکمه کليک مي کنيد")},
        {"Command4", QStringLiteral("نمايش کد آزمودني"),
         QStringLiteral(" درصورتيکه کد آزمودني را فراموش کرده ايد با کليک بر روي  اين قسمت مي توانيد آن را بدست بياوريد")},
        {"Command11", QStringLiteral("معرفي پرسشنامه"), {}},
        {"Cmdpasokh", QStringLiteral("پاسخنامه"), {}},
        {"Command5", QStringLiteral("فايل آزمودني"), {}},
        {"Command9", QStringLiteral("تنظيمات"),
         QStringLiteral("با کليک بر روي اين دکمه شمامي توانيد:- تم برنامه را عوض کنيد - نام و آدرس کلينيک و... را وارد کنيد")},
        {"Command12", QStringLiteral("درباره ما"), {}},
        {"Cmdupdate", QStringLiteral("بروز رساني"), {}},
        {"Command6", QStringLiteral("خروج"), {}},
    };
    return buttons;
}

// The left and top values are used only by the move in startUp; the width and height fix the
// window size in the constructor.
constexpr Geometry kWindow{2340, 765, 10590, 8445};
constexpr Geometry kMenu{8280, 540, 2235, 7065};
// Buttons stack down from top 150 in steps of 615: the third starts at 150 + 2 × 615 = 1380, and
// the eleventh at 6300 ends at 6855, inside the menu's 7065 height.
constexpr int kMenuButtonLeft = 240, kMenuButtonTop = 150, kMenuButtonStep = 615;
constexpr int kMenuButtonWidth = 1785, kMenuButtonHeight = 555;
constexpr Geometry kHintBar{45, 7650, 10425, 795};
constexpr Geometry kClinicName{1740, 120, 5955, 495};
constexpr Geometry kVersionCaption{135, 1080, 2400, 375};
constexpr Geometry kVersionValue{135, 1485, 2400, 375};
constexpr Geometry kHelpButton{180, 180, 855, 855};
constexpr Geometry kChannelHint{720, 5250, 6270, 420};
constexpr Geometry kSoftwareListButton{720, 5790, 3015, 555};
constexpr Geometry kChannelButton{3975, 5790, 3015, 555};
constexpr Geometry kBanner{720, 6690, 6270, 690};
constexpr Geometry kNewVersionPanel{2625, 780, 5340, 3795};
constexpr Geometry kQuestionPanel{720, 720, 6915, 2970};

// placedLabel, placedButton and hiddenPanel each create a child at a twip rectangle with an object
// name; the button and the panel also take the caption font.
QLabel *placedLabel(QWidget *parent, const char *name, const QString &text, const Geometry &at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(at.rect());
    return label;
}

QPushButton *placedButton(QWidget *parent, const char *name, const QString &caption, const Geometry &at)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(at.rect());
    button->setFont(captionFont());
    return button;
}

QFrame *hiddenPanel(QWidget *parent, const char *name, const Geometry &at)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(at.rect());
    frame->setFont(captionFont());
    frame->hide();
    return frame;
}

// The banner shows the site address; drawn here so it always names the configured site.
QPixmap bannerPicture(const QSize &size, const QString &address)
{
    // Paints a left-to-right teal gradient over the whole pixmap and centres the address on it in
    // white bold text.
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, QColor(0, 96, 128));
    gradient.setColorAt(1, QColor(0, 160, 176));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"), 16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, address);
    return picture;
}

} // namespace

// The window has a fixed size and mouse tracking, so mouseMoveEvent runs on plain moves and can
// clear the hint bar.
Frm1::Frm1(AppContext &context, QWidget *parent)
    : QWidget(parent, kFixedWindowFlags)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("Frm1"));
    setWindowTitle(caption());
    setFixedSize(Twips::size(kWindow.width, kWindow.height));
    setMouseTracking(true);

    // Starts empty and later shows the clinic name through the nameChanged connection made in
    // buildPanels.
    m_clinicName = placedLabel(this, "SkinLabel1", QString(), kClinicName);
    m_clinicName->setAlignment(Qt::AlignCenter);
    m_clinicName->setFont(captionFont());
    placedLabel(this, "SkinLabel10", QStringLiteral("ورژن نرم افزار شما"), kVersionCaption);
    m_version = placedLabel(this, "SkinLabel9", QString(), kVersionValue);
    // Stays hidden until a hinted button is hovered; clearHint hides it again.
    m_hintBar = placedLabel(this, "SkinLabel2", QString(), kHintBar);
    m_hintBar->setWordWrap(true);
    m_hintBar->setFont(captionFont());
    m_hintBar->hide();
    // Never shown; BuildContactBlock fills it and contactBlockText exposes the same text.
    m_contactBlock = new QPlainTextEdit(this);
    m_contactBlock->setObjectName(QStringLiteral("Txtmosh"));
    m_contactBlock->hide();

    buildMenu();
    buildLinks();
    buildPanels();
    buildNewVersionPanel();

    // Not started here: startUp starts it, and runUpdateCheck stops it on the first timeout, so it
    // fires once, about 10 s after start-up.
    m_updateCheckTimer = new QTimer(this);
    m_updateCheckTimer->setObjectName(QStringLiteral("Timer3"));
    m_updateCheckTimer->setInterval(10000);
    connect(m_updateCheckTimer, &QTimer::timeout, this, &Frm1::runUpdateCheck);
}

Frm1::~Frm1() = default;

void Frm1::buildMenu()
{
    // The frame is filtered so that a move over its bare area clears the hint.
    m_menu = new QFrame(this);
    m_menu->setObjectName(QStringLiteral("Frame7"));
    m_menu->setFrameShape(QFrame::StyledPanel);
    m_menu->setGeometry(kMenu.rect());
    m_menu->setMouseTracking(true);
    m_menu->installEventFilter(this);

    int top = kMenuButtonTop;
    for (const MenuButton &spec : menuButtons()) {
        QPushButton *button = placedButton(m_menu, spec.name, spec.caption,
                                           {kMenuButtonLeft, top, kMenuButtonWidth, kMenuButtonHeight});
        // Only the five entries with a hint text get the filter; the others leave whatever hint is
        // showing.
        if (!spec.hint.isEmpty()) {
            m_hints.insert(button, spec.hint);
            button->installEventFilter(this);
        }
        top += kMenuButtonStep;
    }
    // Kept so ClosePanels can enable it again after a panel has disabled it.
    m_register = m_menu->findChild<QPushButton *>(QStringLiteral("Command1"));

    // A hidden line edit that holds the exit-prompt flag: "2" after startUp, "1" once another
    // screen has taken over.
    m_exitPromptFlag = new QLineEdit(m_menu);
    m_exitPromptFlag->setObjectName(QStringLiteral("Text3"));
    m_exitPromptFlag->hide();

    connect(m_register, &QPushButton::clicked, this, [this] { m_registrationPanel->open(); });
    connect(m_menu->findChild<QPushButton *>(QStringLiteral("Command2")), &QPushButton::clicked, this,
            &Frm1::runTest);
    connect(m_menu->findChild<QPushButton *>(QStringLiteral("Command3")), &QPushButton::clicked, this,
            &Frm1::openKeyingScreen);
    connect(m_menu->findChild<QPushButton *>(QStringLiteral("Command4")), &QPushButton::clicked, this,
            &Frm1::openLookupScreen);
    connect(m_menu->findChild<QPushButton *>(QStringLiteral("Command9")), &QPushButton::clicked, this,
            [this] { m_settingsPanel->open(); });
    auto *exitButton = m_menu->findChild<QPushButton *>(QStringLiteral("Command6"));
    // Panels close first, then openExitPrompt ends the program with status 0; the hide runs after
    // that call returns.
    connect(exitButton, &QPushButton::clicked, this, [this] {
        ClosePanels();
        openExitPrompt();
        hide();
    });
    // The exit button is the window's cancel button.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape clicks the exit button, so it runs the same steps as a click on it.
    connect(escape, &QShortcut::activated, exitButton, &QPushButton::click);
}

void Frm1::buildLinks()
{
    const WebAddresses &web = m_ctx.web;

    QPushButton *help = placedButton(this, "CmdHelp", QStringLiteral("Help"), kHelpButton);
    help->setToolTip(QStringLiteral("براي مشاهده اين قسمت بايد سيستم شما به اينترنت متصل باشد"));
    // Opens the address through Dialogs; the tooltip warns that an internet connection is needed.
    connect(help, &QPushButton::clicked, this, [this] { m_ctx.dialogs.openAddress(m_ctx.web.discussionsPage()); });

    QLabel *channelHint = placedLabel(
        this, "SkinLabel21_10",
        QStringLiteral("جهت اطلاع از بروزرساني نرم افزارها، در کانال تلگرام ما عضو شويد") + u' ' + web.channelHandle(),
        kChannelHint);
    channelHint->setAlignment(Qt::AlignCenter);

    QPushButton *channel = placedButton(this, "Cmandkanal", QStringLiteral("عضويت در کانال"), kChannelButton);
    connect(channel, &QPushButton::clicked, this, [this] { m_ctx.dialogs.openAddress(m_ctx.web.channel()); });

    QPushButton *softwareList = placedButton(this, "Command14", QStringLiteral("دانلود ليست نرم افزار "), kSoftwareListButton);
    connect(softwareList, &QPushButton::clicked, this, [this] { m_ctx.dialogs.openAddress(m_ctx.web.softwareList()); });

    auto *banner = new ClickableLabel(this);
    banner->setObjectName(QStringLiteral("Picture1"));
    banner->setGeometry(kBanner.rect());
    // The geometry is set first because the pixmap is drawn at banner->size(), and the text shows
    // only the host part of the site address.
    banner->setPixmap(bannerPicture(banner->size(), web.siteHome().host()));
    banner->setCursor(Qt::PointingHandCursor);
    banner->setToolTip(QStringLiteral("جهت ورود به سايت کليک کنيد"));
    // A click opens two addresses in turn: the site home, then the shop home.
    connect(banner, &ClickableLabel::clicked, this, [this] {
        m_ctx.dialogs.openAddress(m_ctx.web.siteHome());
        m_ctx.dialogs.openAddress(m_ctx.web.shopHome());
    });
}

void Frm1::buildPanels()
{
    // Each panel is filled by the screen it belongs to; the main window owns their places.
    m_themePanel = new ThemePanel(m_ctx, *this);
    m_registrationPanel = new RegistrationPanel(m_ctx, *this);
    m_settingsPanel = new SettingsPanel(m_ctx, *this);
    m_clinicPanel = new ClinicDetailsPanel(m_ctx, *this);
    m_questionPanel = new QuestionEditorPanel(m_ctx, *this);
    // The title label follows every name change reported by the clinic panel.
    connect(m_clinicPanel, &ClinicDetailsPanel::nameChanged, m_clinicName, &QLabel::setText);
}

void Frm1::buildNewVersionPanel()
{
    // The box frame holds three centred, word-wrapped lines and a close button; rectangles in the
    // table are in twips relative to the panel.
    m_newVersionPanel = hiddenPanel(this, "Frame2", kNewVersionPanel);
    m_newVersionPanel->setFrameShape(QFrame::Box);
    const struct {
        const char *name;
        QString text;
        Geometry at;
    } lines[] = {
        {"Label3", QStringLiteral("آپديت جديد نرم افزار"), {240, 240, 4860, 495}},
        {"Label4", QStringLiteral("ورژن جديد نرم افزار بر روي سايت قرار گرفته است جهت آپديت روي دكمه بروزرساني كليك كنيد"),
         {240, 900, 4860, 1215}},
        {"Label5", QStringLiteral("قبل از بروزرساني حتما بكاپ بگيريد"), {240, 2235, 4860, 495}},
    };
    for (const auto &line : lines) {
        QLabel *label = placedLabel(m_newVersionPanel, line.name, line.text, line.at);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    QPushButton *close = placedButton(m_newVersionPanel, "Command13", QStringLiteral("بستن"), {1950, 3000, 1440, 495});
    // Closing only hides the panel; it is not deleted.
    connect(close, &QPushButton::clicked, m_newVersionPanel, &QWidget::hide);
}

// The two checks run before any data is read; each one reports the problem, asks Dialogs to end
// the program with its own status (0 or 3) and returns false.
bool Frm1::startUp()
{
    // 1. One running copy only.
    if (!m_ctx.instanceGuard.acquire()) {
        m_ctx.dialogs.message(this, QStringLiteral("برنامه در حال اجراست"), QStringLiteral("Warnnig"),
                              Dialogs::Icon::Information);
        m_ctx.dialogs.endProgram(0);
        return false;
    }
    // A first start creates what is missing; a file that is not ours stops the program untouched.
    QString problem;
    // On failure, problem holds the text shown to the user.
    if (!prepareProgramFolder(m_ctx.store, &problem)) {
        m_ctx.dialogs.message(this, problem, QStringLiteral("خطا"), Dialogs::Icon::Critical);
        m_ctx.dialogs.endProgram(3);
        return false;
    }
    // Order matters: the record sets must be open (step 5) before the settings row is refreshed
    // (step 11), and that row must be refreshed before the clinic row, the logo flag and the
    // contact block read it.
    applySkin();                                   // 2
    move(Twips::point(kWindow.left, kWindow.top)); // 3
    m_version->setText(AppVersion::label());       // 4
    openRecordSets();                              // 5
    m_settingsPanel->loadLogo();                   // 6
    // The new-version panel and the question panel get their rectangles set again here, after
    // construction.
    m_newVersionPanel->setGeometry(kNewVersionPanel.rect()); // 7
    m_updateCheckTimer->start();                   // 8
    setExitPromptFlag(QStringLiteral("2"));        // 9
    m_questionPanel->setGeometry(kQuestionPanel.rect()); // 10
    m_adodc1->refresh();                           // 11
    m_clinicPanel->loadRow(); // the name box, which the title label follows
    // The logo flag is read from field Check1 of the settings row.
    m_settingsPanel->showLogoFlag(m_adodc1->get(QStringLiteral("Check1")));
    BuildContactBlock();                           // 12
    return true;
}

void Frm1::applySkin()
{
    applyCurrentSkin(*this, m_ctx.programFolder);
}

void Frm1::openRecordSets()
{
    const DataStore &store = m_ctx.store;
    // Two sets on Theme, two on Answer and two on IDE: each pair is a separate RecordSet object,
    // so a select or refresh on one does not move the other.
    m_adodc1 = std::make_unique<RecordSet>(store, QStringLiteral("Theme"));
    m_adodc41 = std::make_unique<RecordSet>(store, QStringLiteral("Theme"));
    m_adodc12 = std::make_unique<RecordSet>(store, QStringLiteral("QU"));
    m_adodc2 = std::make_unique<RecordSet>(store, QStringLiteral("IDE"));
    m_adodc3 = std::make_unique<RecordSet>(store, QStringLiteral("Answer"));
    m_adodc4 = std::make_unique<RecordSet>(store, QStringLiteral("Answer"));
    m_adodc5 = std::make_unique<RecordSet>(store, QStringLiteral("IDE"));
}

void Frm1::BuildContactBlock()
{
    QStringList lines;
    // One line per field, from T1 to T6 in that order; contactBlock joins them into the text kept
    // in m_contactBlockText.
    for (const char *field : {"T1", "T2", "T3", "T4", "T5", "T6"})
        lines << m_adodc1->get(QString::fromLatin1(field));
    m_contactBlockText = contactBlock(lines);
    m_contactBlock->setPlainText(m_contactBlockText);
}

void Frm1::ClosePanels()
{
    m_themePanel->hide();
    m_registrationPanel->hide();
    m_settingsPanel->hide();
    m_clinicPanel->hide();
    m_questionPanel->hide();
    m_register->setEnabled(true);
    // The record sets do not exist before startUp, and the subject and answer sets are refreshed
    // only when the subjects set has rows.
    if (m_adodc2 && !m_adodc2->isEmpty()) {
        m_adodc2->refresh();
        m_adodc3->refresh();
        m_adodc4->refresh();
    }
}

ClinicData Frm1::clinicData() const
{
    return loadClinicData(m_ctx.store, m_ctx.programFolder);
}

QString Frm1::exitPromptFlag() const
{
    return m_exitPromptFlag->text();
}

void Frm1::setExitPromptFlag(const QString &flag)
{
    m_exitPromptFlag->setText(flag);
}

void Frm1::runTest()
{
    // With no answer rows, the method returns without a message and before the panels close.
    m_adodc3->refresh();
    if (m_adodc3->isEmpty())
        return;
    ClosePanels();
    // Created on first use with this window as parent, then reused for every later run.
    if (!m_test)
        m_test = new FrmTest(m_ctx, this);
    m_test->refreshRecordSets();
    // An empty entry, including a cancelled box, stops with a message and leaves the test screen
    // as it was.
    const QString code = m_ctx.dialogs.inputBox(this, QStringLiteral(" Plese Insert Code "), QStringLiteral("Enter Code "));
    if (code.isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد"));
        return;
    }
    // The code reaches the test screen only through its own two record sets.
    m_test->subjectsSet().select(QStringLiteral("Code"), code);
    if (m_test->subjectsSet().isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, Messages::noSuchSubject());
        return;
    }
    // The test screen is prepared for the selected subject before the answers row is made sure to
    // exist; if making that row fails, the test does not open.
    m_test->prepareForSubject();
    QString error;
    if (!ensureAnswersRow(m_test->answersSet(), code, &error)) {
        m_ctx.dialogs.message(this, QStringLiteral("رديف پاسخ هاي آزمودني ساخته نشد؛ آزمون اجرا نمي شود.\n%1").arg(error),
                              QStringLiteral("خطا"), Dialogs::Icon::Critical);
        return;
    }
    // exec blocks until the test screen closes; the reset then returns it to its opening view for
    // the next run.
    m_test->exec();
    m_test->resetToOpeningView();
}

void Frm1::openKeyingScreen()
{
    // The panels close even when the IDE set turns out to be empty, and the method then returns
    // without a message.
    m_adodc5->refresh();
    ClosePanels();
    if (m_adodc5->isEmpty())
        return;
    setExitPromptFlag(QStringLiteral("1"));
    // Has no parent and deletes itself on close; its closed signal shows this window again.
    auto *keying = new FrmkLID(m_ctx);
    keying->setAttribute(Qt::WA_DeleteOnClose);
    connect(keying, &FrmkLID::closed, this, &QWidget::show);
    keying->show();
    hide();
}

void Frm1::openLookupScreen()
{
    m_adodc3->refresh();
    if (m_adodc3->isEmpty())
        return;
    ClosePanels();
    // Deletes itself on close; unlike the keying screen, it is not connected back to this window.
    auto *lookup = new FrmCode(m_ctx);
    lookup->setAttribute(Qt::WA_DeleteOnClose);
    lookup->show();
    setExitPromptFlag(QStringLiteral("1"));
    hide();
    // Must stay the last step: a receiver such as MainWindowHost schedules this window for
    // deletion, so nothing after the emit may use it.
    Q_EMIT unloading(lookup);
}

void Frm1::openExitPrompt()
{
    // The exit prompt with its backup offer takes this over; until then leaving ends the program.
    m_ctx.dialogs.endProgram(0);
}

void Frm1::runUpdateCheck()
{
    // Once per start, whatever the outcome.
    m_updateCheckTimer->stop();
}

void Frm1::showHint(const QString &text)
{
    m_hintBar->setText(text);
    m_hintBar->show();
}

void Frm1::clearHint()
{
    m_hintBar->clear();
    m_hintBar->hide();
}

bool Frm1::eventFilter(QObject *watched, QEvent *event)
{
    // Enter covers a pointer that arrives without a move event; a hinted button shows its hint on
    // either event.
    const bool moved = event->type() == QEvent::MouseMove || event->type() == QEvent::Enter;
    if (moved) {
        if (auto hint = m_hints.constFind(watched); hint != m_hints.cend()) {
            showHint(*hint);
        } else if (watched == m_menu && event->type() == QEvent::MouseMove) {
            // Only the bare frame clears: a move over a button reaches the frame too.
            const auto *move = static_cast<QMouseEvent *>(event);
            if (!m_menu->childAt(move->position().toPoint()))
                clearHint();
        }
    }
    // The event is always passed on, so hover handling never swallows an event.
    return QWidget::eventFilter(watched, event);
}

void Frm1::mouseMoveEvent(QMouseEvent *event)
{
    // This runs on moves without a pressed button only because the constructor turned on mouse
    // tracking; a move over empty window area clears the hint.
    if (!childAt(event->position().toPoint()))
        clearHint();
    QWidget::mouseMoveEvent(event);
}

void Frm1::closeEvent(QCloseEvent *event)
{
    // With the flag at "1" a close only refreshes the subjects set; any other flag value closes
    // the panels and goes to the exit prompt, which ends the program.
    if (m_adodc2)
        m_adodc2->refresh();
    if (exitPromptFlag() != u"1") {
        ClosePanels();
        if (m_adodc2)
            m_adodc2->refresh();
        openExitPrompt();
    }
    // The close is accepted in both cases.
    event->accept();
}

} // namespace velmar
