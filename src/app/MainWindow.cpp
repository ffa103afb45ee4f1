/*
 * Builds the main menu window: a column of menu buttons, each wired to a member slot, link buttons
 * and a banner that open web addresses, six side panels, and a hidden panel announcing a new
 * version. Construction only builds controls; startUp must run next to take the single-instance
 * guard, open the store (asking for a shared-database password or offering a way back), mark a
 * read-only shared station and start the one-off update check. Most menu actions close the side
 * panels first, then open a panel or emit a signal for the rest of the program. m_readOnly decides
 * which write buttons are enabled, m_newVersionWaiting holds the new-version panel back while a
 * side panel is visible, and m_onClose decides whether closing the window asks to leave.
 */
#include "app/MainWindow.h"

#include "base/AppVersion.h"
#include "base/Messages.h"
#include "base/WebAddresses.h"
#include "core/capture/AnswersRow.h"
#include "core/online/OnlineAccess.h"
#include "core/online/UpdateCheck.h"
#include "core/settings/ProgramStart.h"
#include "core/store/DataStore.h"
#include "core/store/ProgramFolder.h"
#include "core/store/RecordSet.h"
#include "core/store/SingleInstanceGuard.h"
#include "core/subjects/Registration.h"
#include "screens/capture/TestSubjectNotice.h"
#include "screens/kit/ApplySkin.h"
#include "screens/kit/ClickableLabel.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/ScreenKit.h"
#include "screens/settings/SettingsPanels.h"
#include "screens/settings/SharedDatabasePanel.h"
#include "screens/subjects/RegistrationPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace velmar {

namespace {

using ScreenKit::Kind;
using ScreenKit::Place;

// Used by the clinic's name, the hint bar and the link buttons.
constexpr ScreenKit::Font kCaptionFont{"B Nazanin", 12, QFont::Bold};

// Places are in twips, given as left, top, width and height.
constexpr Place kWindow{2340, 765, 10590, 8445};
constexpr Place kMenu{8280, 540, 2235, 7065};
// Eleven buttons stacked from 150 in steps of 615: the last starts at 150 + 10 × 615 = 6300 and
// ends at 6855, inside the menu's height of 7065.
constexpr int kMenuButtonLeft = 240, kMenuButtonTop = 150, kMenuButtonStep = 615;
constexpr int kMenuButtonWidth = 1785, kMenuButtonHeight = 555;
constexpr Place kHintBar{45, 7650, 10425, 795};
constexpr Place kClinicName{1740, 120, 5955, 495};
constexpr Place kSharedStrip{720, 6360, 6270, 330}; // between the link buttons and the banner, under no side panel
constexpr Place kVersionCaption{135, 1080, 2400, 375};
constexpr Place kVersionValue{135, 1485, 2400, 375};
constexpr Place kHelpButton{180, 180, 855, 855};
constexpr Place kChannelHint{720, 5250, 6270, 420};
constexpr Place kSoftwareListButton{720, 5790, 3015, 555};
constexpr Place kChannelButton{3975, 5790, 3015, 555};
constexpr Place kBanner{720, 6690, 6270, 690};
constexpr Place kNewVersionPanel{2625, 780, 5340, 3795};
// The exit prompt's top: where it opens, and where the main window's unload puts it.
constexpr int kPromptOpeningTop = 2500, kPromptUnloadTop = 1500;

// The banner shows the site address; drawn here so it always names the configured site.
QPixmap bannerPicture(const QSize &size, const QString &address)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    // A left-to-right gradient over the full width; the fill covers every pixel, so the pixmap
    // needs no clearing first.
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, QColor(0, 96, 128));
    gradient.setColorAt(1, QColor(0, 160, 176));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(ScreenKit::font(QStringLiteral("Arial"), 16, QFont::Bold));
    // Given only the host by buildLinks, so the text stays short enough to fit the strip.
    painter.drawText(picture.rect(), Qt::AlignCenter, address);
    return picture;
}

} // namespace

// Main menu, top to bottom, with what a click runs.
struct MainWindow::MenuButton {
    // Object name; buildMenu picks out the register, settings and exit buttons by it, and
    // writeButtons finds the write buttons by it.
    const char *name;
    QString caption;
    QString hint; // empty: the button leaves the hint bar alone
    // buildMenu connects the click only when this is set.
    void (MainWindow::*clicked)() = nullptr;
};

const QList<MainWindow::MenuButton> &MainWindow::menuButtons()
{
    // Built once, on the first call; the list's order is the order the buttons stand in, top to
    // bottom.
    static const QList<MenuButton> buttons = {
        {"Command1", QStringLiteral("ثبت نام آزمودني"),
         QStringLiteral(" شما بايد هر آزمودني را ابتدا ثبت نام کرده و سپس روي دکمه اجراي تست کليک کرده و کد آزمودني را وارد کنيد"),
         &MainWindow::openRegistration},
        {"Command2", QStringLiteral("اجراي تست"),
         QStringLiteral(" جهت جواب دادن به سؤالها روي اين دکمه کليک کنيد و کد آزمودني مورد نظر را وارد کنيد "), &MainWindow::runTest},
        {"Command3", QStringLiteral("کليد گذاري"), QStringLiteral(" جهت کليد گذاري روي اين دکمه کليک مي کنيد"),
         &MainWindow::openKeyingScreen},
        {"Command4", QStringLiteral("نمايش کد آزمودني"),
         QStringLiteral(" درصورتيکه کد آزمودني را فراموش کرده ايد با کليک بر روي  اين قسمت مي توانيد آن را بدست بياوريد"),
         &MainWindow::openLookupScreen},
        {"Command11", QStringLiteral("معرفي پرسشنامه"), {}, &MainWindow::openIntroduction},
        {"Cmdpasokh", QStringLiteral("پاسخنامه"), {}, &MainWindow::openAnswerSheet},
        {"Command5", QStringLiteral("فايل آزمودني"), {}, &MainWindow::openSpreadsheetImport},
        {"Command9", QStringLiteral("تنظيمات"),
         QStringLiteral("با کليک بر روي اين دکمه شمامي توانيد:- تم برنامه را عوض کنيد - نام و آدرس کلينيک و... را وارد کنيد"),
         &MainWindow::openSettings},
        {"Command12", QStringLiteral("درباره ما"), {}, &MainWindow::openAbout},
        {"Cmdupdate", QStringLiteral("بروز رساني"), {}, &MainWindow::openUpdate},
        {"Command6", QStringLiteral("خروج"), {}, &MainWindow::leave},
    };
    return buttons;
}

// Only controls are made here; nothing is read from the store until startUp.
MainWindow::MainWindow(AppContext &context, QWidget *parent)
    : QWidget(parent, ScreenKit::kFixedWindowFlags)
    , m_ctx(context)
    , m_settings(context.store)
{
    setObjectName(QStringLiteral("Frm1"));
    setWindowTitle(caption());
    setFixedSize(Twips::size(kWindow.width, kWindow.height));
    setMouseTracking(true);

    // The clinic's name, the version, and the hint bar of the menu.
    const QList<QWidget *> made = ScreenKit::addControls(
        this, {{Kind::Label, "SkinLabel1", {}, kClinicName, nullptr, kCaptionFont},
               {Kind::Label, "SkinLabel10", QStringLiteral("ورژن نرم افزار شما"), kVersionCaption},
               {Kind::Label, "SkinLabel9", {}, kVersionValue},
               {Kind::Label, "SkinLabel2", {}, kHintBar, nullptr, kCaptionFont}});
    // The list returned by addControls follows the order of the specs; the version caption at
    // index 1 is not kept.
    m_clinicName = static_cast<QLabel *>(made.at(0));
    m_clinicName->setAlignment(Qt::AlignCenter);
    m_version = static_cast<QLabel *>(made.at(2));
    m_hintBar = static_cast<QLabel *>(made.at(3));
    m_hintBar->setWordWrap(true);
    // Stays hidden until a hinted button is hovered or tabbed onto.
    m_hintBar->hide();
    m_sharedStrip = ScreenKit::label(this, "LblShared", QString(), kSharedStrip);
    m_sharedStrip->setAlignment(Qt::AlignCenter);
    // Shown only by showSharedStation, and only on a shared store.
    m_sharedStrip->hide();

    buildMenu();
    buildLinks();
    buildPanels();
    buildNewVersionPanel();

    // Started by startUp, not here; after 10 seconds runUpdateCheck stops it, so it fires once per
    // start.
    m_updateCheckTimer = new QTimer(this);
    m_updateCheckTimer->setObjectName(QStringLiteral("Timer3"));
    m_updateCheckTimer->setInterval(10000);
    connect(m_updateCheckTimer, &QTimer::timeout, this, &MainWindow::runUpdateCheck);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenu()
{
    m_menu = ScreenKit::panel(this, "Frame7", kMenu);
    m_menu->setMouseTracking(true);
    // Filtered so that a mouse move over the bare frame clears the hint.
    m_menu->installEventFilter(this);

    int top = kMenuButtonTop;
    for (const MenuButton &spec : menuButtons()) {
        QPushButton *button = ScreenKit::button(m_menu, spec.name, spec.caption,
                                                {kMenuButtonLeft, top, kMenuButtonWidth, kMenuButtonHeight});
        // Enter presses a focused menu button, as Space does.
        button->setAutoDefault(true);
        if (spec.clicked)
            connect(button, &QPushButton::clicked, this, spec.clicked);
        if (!spec.hint.isEmpty()) {
            // Only buttons with a hint are filtered and put in m_hints; a button without one
            // leaves whatever hint is showing.
            m_hints.insert(button, spec.hint);
            button->setAccessibleDescription(spec.hint.trimmed());
            button->installEventFilter(this);
        }
        // Kept for ClosePanels and openRegistration, which enable and disable it, and as the focus
        // target when its panel hides.
        if (qstrcmp(spec.name, "Command1") == 0)
            m_register = button;
        if (qstrcmp(spec.name, "Command9") == 0)
            m_settingsButton = button;
        if (qstrcmp(spec.name, "Command6") == 0) {
            // The exit button is the window's cancel button.
            auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
            // Esc anywhere in the window clicks the exit button, which runs leave.
            connect(escape, &QShortcut::activated, button, &QPushButton::click);
        }
        top += kMenuButtonStep;
    }
}

void MainWindow::buildLinks()
{
    const WebAddresses &web = m_ctx.web;
    const QList<QWidget *> made = ScreenKit::addControls(
        this, {{Kind::Button, "CmdHelp", QStringLiteral("Help"), kHelpButton, nullptr, kCaptionFont},
               {Kind::Label, "SkinLabel21_10",
                QStringLiteral("جهت اطلاع از بروزرساني نرم افزارها، در کانال تلگرام ما عضو شويد") + u' '
                    + Messages::leftToRight(web.channelHandle()),
                kChannelHint},
               {Kind::Button, "Cmandkanal", QStringLiteral("عضويت در کانال"), kChannelButton, nullptr, kCaptionFont},
               {Kind::Button, "Command14", QStringLiteral("دانلود ليست نرم افزار "), kSoftwareListButton, nullptr,
                kCaptionFont}});

    // Indexes follow the order of the specs above: help, channel hint, channel button, software
    // list.
    auto *help = static_cast<QPushButton *>(made.at(0));
    help->setAccessibleName(QStringLiteral("راهنما")); // spoken in Persian, as every other control
    help->setToolTip(QStringLiteral("براي مشاهده اين قسمت بايد سيستم شما به اينترنت متصل باشد"));
    connect(help, &QPushButton::clicked, this, [this] { m_ctx.dialogs.openAddress(m_ctx.web.discussionsPage()); });

    static_cast<QLabel *>(made.at(1))->setAlignment(Qt::AlignCenter);

    auto *channel = static_cast<QPushButton *>(made.at(2));
    connect(channel, &QPushButton::clicked, this, [this] { m_ctx.dialogs.openAddress(m_ctx.web.channel()); });

    auto *softwareList = static_cast<QPushButton *>(made.at(3));
    connect(softwareList, &QPushButton::clicked, this, [this] { m_ctx.dialogs.openAddress(m_ctx.web.softwareList()); });

    auto *banner = ScreenKit::place(new ClickableLabel(this), {Kind::Frame, "Picture1", {}, kBanner});
    // Drawn after place has sized the label, so the picture matches the banner's size.
    banner->setPixmap(bannerPicture(banner->size(), web.siteHome().host()));
    banner->setCursor(Qt::PointingHandCursor);
    banner->setToolTip(QStringLiteral("جهت ورود به سايت کليک کنيد"));
    banner->setAccessibleName(QStringLiteral("ورود به سايت"));
    banner->setFocusPolicy(Qt::TabFocus);
    // One click opens both the site and the shop, in that order.
    connect(banner, &ClickableLabel::clicked, this, [this] {
        m_ctx.dialogs.openAddress(m_ctx.web.siteHome());
        m_ctx.dialogs.openAddress(m_ctx.web.shopHome());
    });
}

void MainWindow::buildPanels()
{
    // The side panels own their places and their data; the main window only decides which one
    // is open, and follows what they report.
    m_themePanel = new ThemePanel(m_ctx, this);
    m_registrationPanel = new RegistrationPanel(m_ctx, this);
    m_settingsPanel = new SettingsPanel(m_ctx, this);
    m_clinicPanel = new ClinicDetailsPanel(m_ctx, this);
    m_questionPanel = new QuestionEditorPanel(m_ctx, this);
    m_sharedDatabasePanel = new SharedDatabasePanel(m_ctx, this);
    // Filtered for their Hide events, which hand focus back to the opening menu button.
    for (QWidget *panel : sidePanels())
        panel->installEventFilter(this);

    // After a registration the window is set to close without the exit prompt.
    connect(m_registrationPanel, &RegistrationPanel::registered, this, [this] {
        ClosePanels();
        setOnClose(OnClose::CloseQuietly);
    });
    connect(m_registrationPanel, &RegistrationPanel::cancelled, this, &MainWindow::ClosePanels);

    // ClosePanels hides the settings panel too, so it is shown again at once.
    connect(m_settingsPanel, &SettingsPanel::closeOthersRequested, this, [this] {
        ClosePanels();
        m_settingsPanel->show();
    });
    // The theme panel opens with the settings panel still showing beside it.
    connect(m_settingsPanel, &SettingsPanel::themeRequested, this, [this] {
        ClosePanels();
        m_settingsPanel->show();
        m_themePanel->open();
    });
    connect(m_settingsPanel, &SettingsPanel::clinicDetailsRequested, this, [this] {
        ClosePanels();
        m_clinicPanel->open();
    });
    connect(m_settingsPanel, &SettingsPanel::questionsRequested, this, [this] {
        ClosePanels();
        m_questionPanel->open();
    });
    connect(m_settingsPanel, &SettingsPanel::sharedDatabaseRequested, this, [this] {
        ClosePanels();
        m_sharedDatabasePanel->open();
    });
    connect(m_settingsPanel, &SettingsPanel::closeRequested, this, &MainWindow::ClosePanels);
    connect(m_settingsPanel, &SettingsPanel::clinicStatisticsRequested, this, &MainWindow::clinicStatisticsRequested);

    // The chosen skin is passed through withFocusShown before the window takes it.
    connect(m_themePanel, &ThemePanel::skinChosen, this,
            [this](const QString &styleSheet) { setStyleSheet(withFocusShown(styleSheet)); });
    connect(m_clinicPanel, &ClinicDetailsPanel::nameChanged, m_clinicName, &QLabel::setText);
}

void MainWindow::buildNewVersionPanel()
{
    m_newVersionPanel = ScreenKit::panel(this, "Frame2", kNewVersionPanel);
    m_newVersionPanel->setFrameShape(QFrame::Box);
    m_newVersionPanel->hide();
    const QList<QWidget *> made = ScreenKit::addControls(
        m_newVersionPanel,
        {{Kind::Label, "Label3", QStringLiteral("آپديت جديد نرم افزار"), {240, 240, 4860, 495}},
         {Kind::Label, "Label4",
          QStringLiteral("ورژن جديد نرم افزار بر روي سايت قرار گرفته است جهت آپديت روي دكمه بروزرساني كليك كنيد"),
          {240, 900, 4860, 1215}},
         {Kind::Label, "Label5", QStringLiteral("قبل از بروزرساني حتما بكاپ بگيريد"), {240, 2235, 4860, 495}},
         {Kind::Button, "Command13", QStringLiteral("بستن"), {1950, 3000, 1440, 495}}});
    // The first three controls are the labels; the fourth is the close button.
    for (QWidget *line : made.first(3)) {
        static_cast<QLabel *>(line)->setAlignment(Qt::AlignCenter);
        static_cast<QLabel *>(line)->setWordWrap(true);
    }
    auto *close = static_cast<QPushButton *>(made.at(3));
    // Closing only hides the panel; m_newVersionWaiting was already cleared when it was shown.
    connect(close, &QPushButton::clicked, m_newVersionPanel, &QWidget::hide);
}

bool MainWindow::startUp()
{
    // One running copy only.
    if (!m_ctx.instanceGuard.acquire()) {
        m_ctx.dialogs.message(this, QStringLiteral("برنامه در حال اجراست"), QStringLiteral("Warnnig"),
                              Dialogs::Icon::Information);
        m_ctx.dialogs.endProgram(0);
        return false;
    }
    // A first start creates what is missing; a file that is not ours stops the program untouched.
    QString problem;
    bool prepared = openStore(&problem);
    // Only a configured shared database gets the way back offered; a failed local store goes
    // straight to the error below.
    if (!prepared && !m_ctx.store.databaseUrl().isEmpty()) {
        // offerWayBack reports its own last failure, so no further message is shown here.
        if (!offerWayBack(&problem)) {
            m_ctx.dialogs.endProgram(3);
            return false;
        }
        prepared = true;
    }
    if (!prepared) {
        m_ctx.dialogs.message(this, problem, Messages::errorTitle(), Dialogs::Icon::Critical);
        m_ctx.dialogs.endProgram(3);
        return false;
    }
    // Runs after the store is open, because it asks the store whether it is shared.
    showSharedStation();
    // The opening place and the current skin; the version; the logo, read when the settings panel
    // is first shown (each panel opens its own record sets); the background version check.
    ScreenKit::placeScreen(*this, m_ctx.programFolder);
    m_version->setText(AppVersion::label());
    m_settingsPanel->loadLogo();
    m_updateCheckTimer->start();
    setOnClose(OnClose::AskToLeave);
    // A missing settings row is made here, so the clinic's details always have a place.
    if (!m_settings.load(&problem))
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::readFailed(), problem), Messages::errorTitle(),
                              Dialogs::Icon::Critical);
    // The title shows the clinic's name, as the clinic panel's name box will when it is opened.
    m_clinicName->setText(m_settings.value(Fields::Name));
    // The settings field Check1 decides whether the logo is shown.
    m_settingsPanel->showLogoFlag(m_settings.value(Fields::Check1));
    return true;
}

bool MainWindow::openStore(QString *problem)
{
    // The first try uses whatever password the store already has; the loop asks only while the
    // store's shared problem calls for a password, at most kSharedPasswordTries times, and an
    // empty answer (cancel) stops asking.
    bool prepared = prepareProgramFolder(m_ctx.store, problem);
    // The shared database's password, when the server wants one the environment does not give:
    // asked for, and kept in memory only.
    for (int asked = 0; !prepared && asked < kSharedPasswordTries && wantsPassword(m_ctx.store.sharedProblem()); ++asked) {
        const QString password = askSharedDatabasePassword(m_ctx.dialogs, this, *problem);
        if (password.isEmpty())
            break;
        // The password is handed to the store and then the whole preparation runs again.
        m_ctx.store.setPassword(password);
        prepared = prepareProgramFolder(m_ctx.store, problem);
    }
    return prepared;
}

bool MainWindow::offerWayBack(QString *problem)
{
    // The values are indexes into choices: 0 tries again, 1 uses this computer's files, and any
    // other answer, leaving included, returns false.
    enum { TryAgain, OwnFiles }; // then leaving, the last choice
    const QStringList choices{QStringLiteral("تلاش دوباره"), QStringLiteral("استفاده از فايل هاي همين رايانه"),
                              QStringLiteral("خروج")};
    for (;;) {
        const QString offer = QStringLiteral("پايگاه داده مشترک باز نشد. دوباره امتحان شود، "
                                             "يا اين رايانه فايل هاي خودش را به کار ببرد؟");
        // The problem shown is the latest one, since each failed openStore rewrites it.
        const int chosen = m_ctx.dialogs.choose(this, *problem + QStringLiteral("\n\n") + offer, Messages::errorTitle(),
                                                Dialogs::Icon::Critical, choices, TryAgain);
        if (chosen == TryAgain) {
            if (openStore(problem))
                return true;
            continue;
        }
        if (chosen != OwnFiles)
            return false;
        const QString question =
            QStringLiteral("database.ini پاک مي شود و اين رايانه از اين پس فايل هاي اطلاعات خودش را به کار مي برد؛ "
                           "آزمودني هاي پايگاه داده مشترک در آن ها نيستند. ادامه مي دهيد؟");
        // Any answer other than Yes goes back to the three choices.
        if (m_ctx.dialogs.message(this, question, Messages::noticeTitle(), Dialogs::Icon::Question, Dialogs::Buttons::YesNoSafe)
            != Dialogs::Answer::Yes)
            continue;
        QString error;
        // If the file cannot be removed, the offer comes back with that reason as the problem.
        if (!removeDatabaseIni(m_ctx.programFolder, &error)) {
            *problem = Messages::withDetail(QStringLiteral("database.ini پاک نشد."), error);
            continue;
        }
        // With database.ini gone, openStore runs again, this time on the computer's own files.
        if (openStore(problem))
            return true;
        // This computer's own files cannot be opened either: said as at any start.
        m_ctx.dialogs.message(this, *problem, Messages::errorTitle(), Dialogs::Icon::Critical);
        // The message is shown here because startUp only ends the program after a false return.
        return false;
    }
}

QStringList MainWindow::writeButtons()
{
    // Names that must match those in menuButtons; a read-only station disables these buttons.
    return {QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Cmdpasokh"), QStringLiteral("Command5")};
}

void MainWindow::showSharedStation()
{
    // Resets the strip, the title and the read-only flag first, so a store that is not shared
    // leaves the window in its normal state.
    m_readOnly = false;
    m_sharedStrip->hide();
    setWindowTitle(caption());
    if (!m_ctx.store.isShared())
        return;
    SharedStation station;
    QString error;
    // A failed question is only logged, and mayWrite as the call left it still decides the
    // read-only state.
    if (!askSharedStation(m_ctx.store, &station, &error)) {
        // Not known: offered as ever, and a write the role may not make fails and says so.
        qWarning("cannot ask the shared database what this station may do: %s", qPrintable(error));
    }
    m_readOnly = !station.mayWrite;
    // Latin names kept whole inside the Persian sentence ("velmar_2" stays as typed).
    QString text = QStringLiteral("پايگاه داده مشترک: %1 روي %2")
                       .arg(Messages::leftToRight(station.database), Messages::leftToRight(station.host));
    if (m_readOnly)
        text += QStringLiteral(" — فقط خواندني");
    m_sharedStrip->setText(text);
    m_sharedStrip->show();
    setWindowTitle(caption() + QStringLiteral(" — ") + text);
    // A name not found in the menu is skipped.
    for (const QString &name : writeButtons())
        if (auto *button = m_menu->findChild<QPushButton *>(name))
            button->setEnabled(!m_readOnly);
}

QList<QWidget *> MainWindow::sidePanels() const
{
    return {m_themePanel, m_registrationPanel, m_settingsPanel, m_clinicPanel, m_questionPanel, m_sharedDatabasePanel};
}

void MainWindow::ClosePanels()
{
    // Enabled before the panels hide, so the focus can land on it; openRegistration disables it
    // again after opening.
    m_register->setEnabled(!m_readOnly); // first: focus may come back to it as its panel hides
    for (QWidget *panel : sidePanels())
        panel->hide();
    // Closing the panels is the moment a held-back new-version panel gets shown.
    showWaitingNewVersion();
}

QString MainWindow::focusedControl() const
{
    return focusWidget() ? focusWidget()->objectName() : QString();
}

void MainWindow::focusControl(const QString &name)
{
    // An empty name, an unknown name, or a control that is not visible leaves the focus where it
    // is.
    if (auto *control = name.isEmpty() ? nullptr : findChild<QWidget *>(name); control && control->isVisibleTo(this))
        control->setFocus(Qt::OtherFocusReason);
}

bool MainWindow::tableHasRows(const QString &table)
{
    const RecordSet rows(m_ctx.store, table);
    // A read failure is reported, but the result still comes from atEnd.
    if (rows.readFailed())
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::readFailed(), rows.lastError()), Messages::errorTitle(),
                              Dialogs::Icon::Critical);
    return !rows.atEnd();
}

void MainWindow::openRegistration()
{
    ClosePanels();
    // Remembered so the panel's Hide gives the focus back to this button.
    m_panelOpenedBy = m_register;
    m_registrationPanel->open();
    m_register->setEnabled(false);
}

void MainWindow::runTest()
{
    // Nothing happens unless the Answer table has rows; tableHasRows has already reported any read
    // error.
    if (!tableHasRows(Tables::Answer))
        return;
    ClosePanels();
    const QString code = subjectCode(
        m_ctx.dialogs.inputBox(this, QStringLiteral(" Plese Insert Code "), QStringLiteral("Enter Code ")));
    // An empty code after subjectCode gets a message that closes by itself.
    if (code.isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, Messages::enterSubjectCode());
        return;
    }
    QString error;
    // readyOrSaidWhyNot explains any refusal; the test is requested only when the subject is
    // ready.
    if (readyOrSaidWhyNot(m_ctx.dialogs, this, prepareTestSubject(m_ctx.store, code, &error), error))
        Q_EMIT testRequested(code);
}

void MainWindow::openAnswerSheet()
{
    Q_EMIT answerSheetRequested();
}

void MainWindow::openSpreadsheetImport()
{
    ClosePanels();
    Q_EMIT spreadsheetImportRequested();
}

void MainWindow::openKeyingScreen()
{
    // Read before the panels close, but the panels close whether or not subjects exist.
    const bool subjects = tableHasRows(Tables::IDE);
    ClosePanels();
    if (!subjects)
        return;
    // Set before the signal, so the screen that takes over can close this window without the exit
    // prompt.
    setOnClose(OnClose::CloseQuietly);
    Q_EMIT keyingRequested();
}

void MainWindow::openLookupScreen()
{
    if (!tableHasRows(Tables::Answer))
        return;
    ClosePanels();
    Q_EMIT lookupRequested();
}

void MainWindow::openSettings()
{
    ClosePanels();
    m_panelOpenedBy = m_settingsButton;
    m_settingsPanel->open();
}

void MainWindow::openIntroduction()
{
    Q_EMIT introductionRequested();
}

void MainWindow::openAbout()
{
    ClosePanels();
    Q_EMIT aboutRequested();
}

void MainWindow::openUpdate()
{
    Q_EMIT updateRequested();
}

void MainWindow::leave()
{
    ClosePanels();
    // The prompt opens at 2500; if m_onClose is still AskToLeave, the close below emits again with
    // 1500, so the prompt ends up at 1500.
    Q_EMIT exitRequested(kPromptOpeningTop);
    close(); // the unload moves the prompt up unless the window closes quietly
}

void MainWindow::runUpdateCheck()
{
    // Once per start, whatever the outcome; a version file that cannot be read says nothing.
    m_updateCheckTimer->stop();
    if (!m_ctx.online.connected())
        return;
    // Owned by the window until finished, then deleted later inside its own handler.
    auto *check = new VersionCheck(this);
    connect(check, &VersionCheck::finished, this, [this, check](const VersionCheckResult &result) {
        // Only a newer version is announced; every other outcome stays silent.
        if (result.outcome == VersionCheckResult::Outcome::Newer)
            offerNewVersion();
        check->deleteLater();
    });
    check->start(m_ctx.web.versionFile(), m_ctx.online.silenceLimitMs);
}

void MainWindow::offerNewVersion()
{
    // If a side panel is open, the flag keeps the offer until the next ClosePanels.
    m_newVersionWaiting = true;
    showWaitingNewVersion();
}

void MainWindow::showWaitingNewVersion()
{
    // Never over an open side panel, where a click or a key meant for a form would land on it;
    // and shown without taking the focus from where the user is typing.
    const QList<QWidget *> panels = sidePanels();
    const bool panelOpen = std::any_of(panels.cbegin(), panels.cend(), [](const QWidget *panel) { return panel->isVisible(); });
    if (!m_newVersionWaiting || panelOpen)
        return;
    // Cleared only once the panel is actually shown, so it appears once per waiting offer.
    m_newVersionWaiting = false;
    QWidget *focused = QApplication::focusWidget();
    m_newVersionPanel->show();
    m_newVersionPanel->raise();
    // Showing and raising the panel may take the focus; it is put back on the control that had it.
    if (focused && QApplication::focusWidget() != focused)
        focused->setFocus();
}

void MainWindow::showHint(const QString &text)
{
    m_hintBar->setText(text);
    m_hintBar->show();
}

void MainWindow::clearHint()
{
    m_hintBar->clear();
    m_hintBar->hide();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A side panel that hides with the focus in it (its exit, cancel or save) gives the focus back
    // to the menu button that opened it, where Qt would pass it on to the next control.
    if (event->type() == QEvent::Hide && m_panelOpenedBy && sidePanels().contains(watched)) {
        if (const QWidget *focused = focusWidget(); focused && static_cast<QWidget *>(watched)->isAncestorOf(focused))
            m_panelOpenedBy->setFocus(Qt::OtherFocusReason);
    }
    const bool moved = event->type() == QEvent::MouseMove || event->type() == QEvent::Enter;
    // Tab onto a menu button shows its hint, as the mouse over it does.
    const bool tabbed = event->type() == QEvent::FocusIn
                        && (static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason
                            || static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason);
    if (moved || tabbed) {
        // Hints are keyed by the button object, so only hinted buttons match.
        if (auto hint = m_hints.constFind(watched); hint != m_hints.cend()) {
            showHint(*hint);
        } else if (watched == m_menu && event->type() == QEvent::MouseMove) {
            // Only the bare frame clears: a move over a button reaches the frame too.
            const auto *move = static_cast<QMouseEvent *>(event);
            // The position is in the menu frame's coordinates, the same ones childAt uses.
            if (!m_menu->childAt(move->position().toPoint()))
                clearHint();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    // Moving over the window's bare area, outside any child, clears the hint.
    if (!childAt(event->position().toPoint()))
        clearHint();
    QWidget::mouseMoveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Only AskToLeave closes the panels and asks for the prompt at the unload top; CloseQuietly
    // skips both.
    if (m_onClose == OnClose::AskToLeave) {
        ClosePanels();
        Q_EMIT exitRequested(kPromptUnloadTop);
    }
    // Accepted in every case, so the window always closes; leaving is decided by the exit prompt's
    // signals.
    event->accept();
}

} // namespace velmar
