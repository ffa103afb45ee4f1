/*
 * Builds the main window, connects each of its requests to a slot here, and opens the screen asked
 * for. Dialogs run modally with exec() on the stack, parented to the main window. The keying and
 * chart screens are top-level windows that delete themselves on close; each hides the window
 * behind it and shows it again on its closed signal. The lookup screen and the exit prompt unload
 * the main window through release() and deleteLater(), and reload() builds a new one.
 * m_focusOnReturn carries the focused control's name from the unloading slot to reload().
 */
#include "app/Navigator.h"

#include "app/ExitPrompt.h"
#include "app/MainWindow.h"
#include "core/scoring/SubjectScoring.h"
#include "screens/capture/AnswerSheetScreen.h"
#include "screens/capture/SpreadsheetImportScreen.h"
#include "screens/capture/TestScreen.h"
#include "screens/kit/Dialogs.h"
#include "screens/online/About.h"
#include "screens/online/IntroductionScreen.h"
#include "screens/online/Progress.h"
#include "screens/online/UpdateScreen.h"
#include "screens/reports/ChartScreen.h"
#include "screens/scoring/ClinicStatisticsScreen.h"
#include "screens/scoring/KeyingScreen.h"
#include "screens/store/BackupScreen.h"
#include "screens/subjects/LookupScreen.h"

namespace velmar {

Navigator::Navigator(AppContext &context)
    : m_ctx(context)
{
}

Navigator::~Navigator() = default;

MainWindow *Navigator::load()
{
    // Assigning destroys any main window still held; the new one gets all its connections here,
    // since the old ones went with the old window.
    m_main = std::make_unique<MainWindow>(m_ctx);
    connect(m_main.get(), &MainWindow::testRequested, this, &Navigator::openTest);
    connect(m_main.get(), &MainWindow::keyingRequested, this, &Navigator::openKeying);
    connect(m_main.get(), &MainWindow::lookupRequested, this, &Navigator::openLookup);
    connect(m_main.get(), &MainWindow::answerSheetRequested, this, &Navigator::openAnswerSheet);
    connect(m_main.get(), &MainWindow::spreadsheetImportRequested, this, &Navigator::openSpreadsheetImport);
    connect(m_main.get(), &MainWindow::exitRequested, this, &Navigator::leave);
    connect(m_main.get(), &MainWindow::introductionRequested, this, &Navigator::openIntroduction);
    connect(m_main.get(), &MainWindow::aboutRequested, this, &Navigator::openAbout);
    connect(m_main.get(), &MainWindow::updateRequested, this, &Navigator::openUpdate);
    connect(m_main.get(), &MainWindow::clinicStatisticsRequested, this, &Navigator::openClinicStatistics);
    return m_main.get();
}

bool Navigator::start()
{
    // Start-up runs before show(), so a window whose start-up fails is never shown, though m_main
    // still holds it.
    if (!load()->startUp())
        return false;
    m_main->show();
    return true;
}

void Navigator::openTest(const QString &code)
{
    // Made on first request and reused after that; the QPointer becomes null once the screen is
    // destroyed, and the next request makes a new one.
    if (!m_test)
        m_test = new TestScreen(m_ctx, m_main.get());
    m_test->runFor(code);
}

void Navigator::openKeying()
{
    // No parent: the screen outlives the hidden main window and deletes itself on close, and its
    // closed signal shows the main window again.
    auto *keying = new KeyingScreen(m_ctx);
    keying->setAttribute(Qt::WA_DeleteOnClose);
    connect(keying, &KeyingScreen::closed, m_main.get(), &QWidget::show);
    // The lambdas capture this keying screen so that the chart hides it and, on closing, shows it
    // again.
    connect(keying, &KeyingScreen::chartRequested, this, [this, keying](const SubjectScoring &subject) {
        openChart(keying, new SubjectChartScreen(m_ctx, subject));
    });
    connect(keying, &KeyingScreen::coupleChartRequested, this,
            [this, keying](const SubjectScoring &first, const SubjectScoring &second) {
                openChart(keying, new CoupleChartScreen(m_ctx, first, second));
            });
    keying->show();
    m_main->hide();
}

void Navigator::openChart(QWidget *keying, ChartScreen *chart)
{
    // A fresh chart on every opening; the keying screen waits behind it, with its chosen subject.
    chart->setAttribute(Qt::WA_DeleteOnClose);
    connect(chart, &ChartScreen::closed, keying, &QWidget::show);
    chart->show();
    keying->hide();
}

void Navigator::openLookup()
{
    auto *lookup = new LookupScreen(m_ctx);
    lookup->setAttribute(Qt::WA_DeleteOnClose);
    lookup->show();
    // The lookup screen takes the window's place, so its closing must not bring up the exit
    // prompt.
    m_main->setOnClose(MainWindow::OnClose::CloseQuietly);
    // Read while the window still exists; reload() focuses this name in the window made anew.
    m_focusOnReturn = m_main->focusedControl();
    m_main->hide();
    // Deleted once the click that asked for it has returned.
    m_main.release()->deleteLater();
    // Closing the lookup screen runs the whole start-up again through reload().
    connect(lookup, &LookupScreen::closed, this, &Navigator::reload);
}

void Navigator::openIntroduction()
{
    IntroductionScreen introduction(m_ctx, m_main.get());
    introduction.exec();
}

void Navigator::openAbout()
{
    About about(m_ctx, m_main.get());
    about.exec();
}

void Navigator::openUpdate()
{
    bool newer = false;
    {
        UpdateScreen update(m_ctx, m_main.get());
        // Accepted means a newer version is to be downloaded; the block destroys the update screen
        // first.
        newer = update.exec() == QDialog::Accepted;
    }
    // The update screen has closed before the download screen opens.
    if (newer) {
        Progress download(m_ctx, m_main.get());
        download.exec();
    }
}

void Navigator::openClinicStatistics()
{
    ClinicStatisticsScreen statistics(m_ctx, m_main.get());
    statistics.exec();
}

void Navigator::openAnswerSheet()
{
    AnswerSheetScreen sheet(m_ctx, m_main.get());
    sheet.exec();
}

void Navigator::openSpreadsheetImport()
{
    SpreadsheetImportScreen import(m_ctx, m_main.get());
    import.exec();
}

void Navigator::leave(int promptTopTwips)
{
    // Only one prompt at a time: a second request reuses the open one and only moves it.
    if (!m_prompt) {
        m_prompt = new ExitPrompt;
        m_prompt->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_prompt, &ExitPrompt::confirmed, this, &Navigator::promptConfirmed);
        connect(m_prompt, &ExitPrompt::cancelled, this, &Navigator::promptCancelled);
        m_prompt->show();
    }
    m_prompt->placeAt(promptTopTwips);
    // The main window unloads behind the prompt, once the click that asked has returned.
    if (m_main) {
        m_focusOnReturn = m_main->focusedControl();
        m_main.release()->deleteLater();
    }
}

void Navigator::promptConfirmed(bool backUpFirst)
{
    if (!backUpFirst) {
        // No backup wanted: the program ends at once with code 0.
        m_ctx.dialogs.endProgram(0);
        return;
    }
    // The backup screen ends the program when it closes.
    auto *backup = new BackupScreen(m_ctx);
    backup->setAttribute(Qt::WA_DeleteOnClose);
    backup->show();
    // Hidden, not closed, so the prompt is not deleted while the backup screen runs.
    m_prompt->hide();
}

void Navigator::promptCancelled()
{
    // The new main window is started before the prompt closes; closing deletes the prompt and
    // nulls m_prompt.
    reload();
    m_prompt->close();
}

void Navigator::reload()
{
    // A failed start-up drops the new window, so nothing is shown and no focus is set.
    if (!start()) {
        m_main.reset();
        return;
    }
    m_main->focusControl(m_focusOnReturn);
}

} // namespace velmar
