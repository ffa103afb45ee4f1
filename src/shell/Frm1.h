#pragma once

#include "AppContext.h"
#include "settings/ClinicDetails.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace velmar {

class FrmCode;
class FrmTest;
class ClinicDetailsPanel;
class QuestionEditorPanel;
class SettingsPanel;
class ThemePanel;
class RegistrationPanel;
class RecordSet;

// The main window: start-up, the main menu with its hover hints, the link controls, and the
// side panels that other screens fill.
class Frm1 : public QWidget
{
    Q_OBJECT
public:
    explicit Frm1(AppContext &context, QWidget *parent = nullptr);
    ~Frm1() override;

    // The start-up steps in order. False when the program must end (a second copy, or data
    // that cannot be opened); the user has then been told why.
    bool startUp();

    // Hides the side panels before any menu action.
    void ClosePanels();
    // Rebuilds the hidden contact block from the clinic's contact fields.
    void BuildContactBlock();

    QString exitPromptFlag() const;
    void setExitPromptFlag(const QString &flag);

    // The clinic's details as the reports print them.
    ClinicData clinicData() const;

    // Record sets and controls the side panels work with.
    RecordSet &subjectsSet() { return *m_adodc2; }
    RecordSet &answersSet() { return *m_adodc3; }
    RecordSet &lookupSet() { return *m_adodc5; }
    QPushButton *registerButton() const { return m_register; }
    RecordSet &settingsRow() { return *m_adodc1; }
    RecordSet &settingsKey() { return *m_adodc41; }
    RecordSet &questionsSet() { return *m_adodc12; }
    SettingsPanel *settingsPanel() const { return m_settingsPanel; }
    ClinicDetailsPanel *clinicPanel() const { return m_clinicPanel; }
    QuestionEditorPanel *questionEditor() const { return m_questionPanel; }
    ThemePanel *themePanel() const { return m_themePanel; }
    const QString &contactBlockText() const { return m_contactBlockText; }

    static QString caption() { return QStringLiteral("VELMAR"); }

Q_SIGNALS:
    // The main window unloads while the lookup screen is open, and comes back with its whole
    // start-up when that screen closes.
    void unloading(FrmCode *lookup);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void buildLinks();
    void buildPanels();
    void buildNewVersionPanel();

    void applySkin();
    void openRecordSets();
    void showHint(const QString &text);
    void clearHint();
    void runTest();
    void openKeyingScreen();
    void openLookupScreen();
    void openExitPrompt();
    void runUpdateCheck();

    AppContext &m_ctx;

    QFrame *m_menu = nullptr;           // Frame7
    QLineEdit *m_exitPromptFlag = nullptr; // Text3
    QLabel *m_hintBar = nullptr;        // SkinLabel2
    QLabel *m_clinicName = nullptr;     // SkinLabel1
    QLabel *m_version = nullptr;        // SkinLabel9
    QPlainTextEdit *m_contactBlock = nullptr; // Txtmosh
    QPushButton *m_register = nullptr;  // Command1
    QFrame *m_newVersionPanel = nullptr;   // Frame2
    ThemePanel *m_themePanel = nullptr;               // Frame6
    RegistrationPanel *m_registrationPanel = nullptr; // Frame10
    SettingsPanel *m_settingsPanel = nullptr;         // Frame8
    ClinicDetailsPanel *m_clinicPanel = nullptr;      // Frame9
    QuestionEditorPanel *m_questionPanel = nullptr;   // Frame1
    FrmTest *m_test = nullptr;             // loaded on first use, kept while the window lives
    QHash<QObject *, QString> m_hints;

    QString m_contactBlockText; // what Txtmosh shows, lines ending in CR LF
    QTimer *m_updateCheckTimer = nullptr; // Timer3

    // Record sets, named after the data controls that held them.
    std::unique_ptr<RecordSet> m_adodc1;  // Theme: the clinic's settings row
    std::unique_ptr<RecordSet> m_adodc41; // Theme: key of the settings row
    std::unique_ptr<RecordSet> m_adodc12; // QU: question texts
    std::unique_ptr<RecordSet> m_adodc2;  // IDE: new subject row
    std::unique_ptr<RecordSet> m_adodc3;  // Answer: emptiness test, new answers row
    std::unique_ptr<RecordSet> m_adodc4;  // Answer
    std::unique_ptr<RecordSet> m_adodc5;  // IDE: code proposal and look-ups
};

} // namespace velmar
