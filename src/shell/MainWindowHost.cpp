/*
 * Keeps the main window in a unique_ptr and rebuilds it after the lookup screen closes. start
 * creates the window and runs its start-up; unload drops it when the lookup screen takes over.
 */
#include "MainWindowHost.h"

#include "Frm1.h"
#include "subjects/FrmCode.h"

namespace velmar {

MainWindowHost::MainWindowHost(AppContext &context)
    : m_ctx(context)
{
}

MainWindowHost::~MainWindowHost() = default;

bool MainWindowHost::start()
{
    m_window = std::make_unique<Frm1>(m_ctx);
    connect(m_window.get(), &Frm1::unloading, this, &MainWindowHost::unload);
    if (!m_window->startUp())
        return false;
    m_window->show();
    return true;
}

// If the restart fails, the new window is destroyed as well.
void MainWindowHost::unload(FrmCode *lookup)
{
    // Deleted once the click that asked for it has returned.
    m_window.release()->deleteLater();
    connect(lookup, &FrmCode::closed, this, [this] {
        if (!start())
            m_window.reset();
    });
}

} // namespace velmar
