#pragma once

#include "core/settings/ClinicDetails.h"
#include "screens/kit/AppContext.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace velmar {

class ClinicDetailsPanel;
class QuestionEditorPanel;
class SharedDatabasePanel;
class SettingsPanel;
class ThemePanel;
class RegistrationPanel;

// The main window: start-up, the main menu with its hover hints, the link controls, and its
// side panels. What lies beyond the window it asks of the navigator by signal.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(AppContext &context, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up steps in order. False when the program must end (a second copy, or data
    // that cannot be opened); the user has then been told why.
    bool startUp();

    // Hides the side panels before any menu action; focus in one goes back to the menu button
    // that opened it.
    void ClosePanels();
    // A newer version was found: its panel shows now, or when the open side panel closes.
    void offerNewVersion();

    // The control that has keyboard focus, by name, and focus put back on it: the lookup screen
    // and the exit prompt unload this window, and the one made anew takes the keyboard's place.
    QString focusedControl() const;
    void focusControl(const QString &name);

    // What closing the window does: ask through the exit prompt, or close without a word (a
    // registration or the keying screen has run, or the lookup screen takes the window's place).
    enum class OnClose { AskToLeave, CloseQuietly };
    Q_ENUM(OnClose)
    OnClose onClose() const { return m_onClose; }
    void setOnClose(OnClose onClose) { m_onClose = onClose; }

    static QString caption() { return QStringLiteral("VELMAR"); }
    // The menu buttons that write, off for a role that only reads.
    static QStringList writeButtons();

Q_SIGNALS:
    // A registered subject with an answers row is to take the test.
    void testRequested(const QString &code);
    void keyingRequested();
    void lookupRequested();
    void answerSheetRequested();
    void spreadsheetImportRequested();
    void introductionRequested();
    void aboutRequested();
    void updateRequested();
    void clinicStatisticsRequested();
    // Leaving: the exit prompt is wanted at this top place (twips); the window unloads next.
    void exitRequested(int promptTopTwips);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct MenuButton;
    static const QList<MenuButton> &menuButtons();

    void buildMenu();
    void buildLinks();
    void buildPanels();
    void buildNewVersionPanel();

    // Menu handlers.
    void openRegistration();
    void runTest();
    void openKeyingScreen();
    void openLookupScreen();
    void openAnswerSheet();
    void openSpreadsheetImport();
    void openSettings();
    void openIntroduction();
    void openAbout();
    void openUpdate();
    void leave();

    // The store opened, asking for a password the shared database wants; false with problem.
    bool openStore(QString *problem);
    // The shared database could not be opened: try again, or go back to this computer's own
    // files (database.ini removed once the user confirms). False when the user leaves.
    bool offerWayBack(QString *problem);
    // The shared database in the title and the strip, and the write buttons off for a role
    // that only reads.
    void showSharedStation();

    bool tableHasRows(const QString &table);
    void showHint(const QString &text);
    void clearHint();
    void runUpdateCheck();
    void showWaitingNewVersion();
    QList<QWidget *> sidePanels() const;

    AppContext &m_ctx;
    ClinicSettings m_settings; // Adodc1 and Adodc41: the clinic's settings row

    QFrame *m_menu = nullptr;           // Frame7
    QLabel *m_hintBar = nullptr;        // SkinLabel2
    QLabel *m_clinicName = nullptr;     // SkinLabel1
    QLabel *m_version = nullptr;        // SkinLabel9
    QLabel *m_sharedStrip = nullptr;    // LblShared: the shared database this station works on
    bool m_readOnly = false;            // the shared database's role only reads
    QPushButton *m_register = nullptr;  // Command1
    QPushButton *m_settingsButton = nullptr; // Command9
    QPushButton *m_panelOpenedBy = nullptr;  // the menu button of the side panel shown
    QFrame *m_newVersionPanel = nullptr;   // Frame2
    bool m_newVersionWaiting = false;      // found, not shown yet: a side panel was open
    OnClose m_onClose = OnClose::AskToLeave;
    ThemePanel *m_themePanel = nullptr;               // Frame6
    RegistrationPanel *m_registrationPanel = nullptr; // Frame10
    SettingsPanel *m_settingsPanel = nullptr;         // Frame8
    ClinicDetailsPanel *m_clinicPanel = nullptr;      // Frame9
    QuestionEditorPanel *m_questionPanel = nullptr;   // Frame1
    SharedDatabasePanel *m_sharedDatabasePanel = nullptr; // FrameDatabase
    QHash<QObject *, QString> m_hints;
    QTimer *m_updateCheckTimer = nullptr; // Timer3
};

} // namespace velmar
