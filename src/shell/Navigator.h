#pragma once

#include "AppContext.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace velmar {

class Frm1;
class FrmTest;

// Opens the screens and moves the main window out of their way: hidden while the keying screen
// is open, unloaded while the lookup screen is open and made anew, with its whole start-up,
// when that screen closes. Screens never open one another; they ask the navigator by signal.
class Navigator : public QObject
{
    Q_OBJECT
public:
    explicit Navigator(AppContext &context);
    ~Navigator() override;

    // A new main window, wired to the navigator, before its start-up (replacing any other).
    Frm1 *load();
    // load(), the start-up, then shown. False when the program must end (the user was told why).
    bool start();
    Frm1 *mainWindow() const { return m_main.get(); }

private:
    void openTest(const QString &code);
    void openKeying();
    void openLookup();
    void openIntroduction();
    void openAbout();
    void openUpdate();
    void leave();

    AppContext &m_ctx;
    std::unique_ptr<Frm1> m_main;
    QPointer<FrmTest> m_test; // loaded on first use, kept while the main window lives
};

} // namespace velmar
