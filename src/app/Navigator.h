#pragma once

#include "screens/kit/AppContext.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace velmar {

class ChartScreen;
class ExitPrompt;
class MainWindow;
class TestScreen;

// Opens the screens and moves the main window out of their way: hidden while the keying screen
// is open, unloaded while the lookup screen or the exit prompt is open and made anew, with its
// whole start-up, when that screen closes (or the prompt is cancelled). Screens never open one
// another; they ask the navigator by signal.
class Navigator : public QObject
{
    Q_OBJECT
public:
    explicit Navigator(AppContext &context);
    ~Navigator() override;

    // A new main window, wired to the navigator, before its start-up (replacing any other).
    MainWindow *load();
    // load(), the start-up, then shown. False when the program must end (the user was told why).
    bool start();
    MainWindow *mainWindow() const { return m_main.get(); }

private:
    void openTest(const QString &code);
    void openKeying();
    void openChart(QWidget *keying, ChartScreen *chart);
    void openLookup();
    void openAnswerSheet();
    void openSpreadsheetImport();
    void openIntroduction();
    void openAbout();
    void openUpdate();
    void openClinicStatistics();
    void leave(int promptTopTwips);
    void promptConfirmed(bool backUpFirst);
    void promptCancelled();
    // The main window made anew after a screen that unloaded it, focus where the user left it.
    void reload();

    AppContext &m_ctx;
    std::unique_ptr<MainWindow> m_main;
    QPointer<TestScreen> m_test; // loaded on first use, kept while the main window lives
    QPointer<ExitPrompt> m_prompt;
    // The main window's focused control when a screen unloaded it, focused again in the new one.
    QString m_focusOnReturn;
};

} // namespace velmar
