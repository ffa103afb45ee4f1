/*
 * Keeps the main window in a unique_ptr and opens the other screens when the window's request
 * signals fire. Test, introduction, about and update screens open over the main window. The keying
 * screen hides the main window until it closes, and the lookup screen unloads it; load must run
 * before any handler, since every handler uses m_main.
 */
#include "Navigator.h"

#include "Dialogs.h"
#include "Frm1.h"
#include "capture/FrmTest.h"
#include "online/About.h"
#include "online/FrmUpdate.h"
#include "online/Frmravansanji.h"
#include "online/Progress.h"
#include "scoring/FrmkLID.h"
#include "subjects/FrmCode.h"

namespace velmar {

Navigator::Navigator(AppContext &context)
    : m_ctx(context)
{
}

Navigator::~Navigator() = default;

Frm1 *Navigator::load()
{
    m_main = std::make_unique<Frm1>(m_ctx);
    // Each request signal of the window goes to one handler here.
    connect(m_main.get(), &Frm1::testRequested, this, &Navigator::openTest);
    connect(m_main.get(), &Frm1::keyingRequested, this, &Navigator::openKeying);
    connect(m_main.get(), &Frm1::lookupRequested, this, &Navigator::openLookup);
    connect(m_main.get(), &Frm1::exitRequested, this, &Navigator::leave);
    connect(m_main.get(), &Frm1::introductionRequested, this, &Navigator::openIntroduction);
    connect(m_main.get(), &Frm1::aboutRequested, this, &Navigator::openAbout);
    connect(m_main.get(), &Frm1::updateRequested, this, &Navigator::openUpdate);
    return m_main.get();
}

bool Navigator::start()
{
    if (!load()->startUp())
        return false;
    m_main->show();
    return true;
}

void Navigator::openTest(const QString &code)
{
    // Created once with the main window as parent and reused for every later code.
    if (!m_test)
        m_test = new FrmTest(m_ctx, m_main.get());
    m_test->runFor(code);
}

void Navigator::openKeying()
{
    auto *keying = new FrmkLID(m_ctx);
    keying->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the keying screen shows the same main window again; it was only hidden.
    connect(keying, &FrmkLID::closed, m_main.get(), &QWidget::show);
    keying->show();
    m_main->hide();
}

void Navigator::openLookup()
{
    auto *lookup = new FrmCode(m_ctx);
    lookup->setAttribute(Qt::WA_DeleteOnClose);
    lookup->show();
    m_main->setExitPromptFlag(QStringLiteral("1"));
    m_main->hide();
    // Deleted once the click that asked for it has returned.
    m_main.release()->deleteLater();
    connect(lookup, &FrmCode::closed, this, [this] {
        if (!start())
            m_main.reset();
    });
}

void Navigator::openIntroduction()
{
    Frmravansanji introduction(m_ctx, m_main.get());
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
        FrmUpdate update(m_ctx, m_main.get());
        newer = update.exec() == QDialog::Accepted;
    }
    // The update screen has closed before the download screen opens.
    if (newer) {
        Progress download(m_ctx, m_main.get());
        download.exec();
    }
}

void Navigator::leave()
{
    // The exit prompt with its backup offer takes this over; until then leaving ends the program.
    m_ctx.dialogs.endProgram(0);
}

} // namespace velmar
