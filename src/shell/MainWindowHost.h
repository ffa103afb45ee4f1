#pragma once

#include "AppContext.h"

#include <QObject>

#include <memory>

namespace velmar {

class Frm1;
class FrmCode;

// Owns the main window across its unloads: while the lookup screen is open the main window is
// gone, and it is made anew, with its whole start-up, when that screen closes.
class MainWindowHost : public QObject
{
    Q_OBJECT
public:
    explicit MainWindowHost(AppContext &context);
    ~MainWindowHost() override;

    // False when the program must end (the user has been told why).
    bool start();
    Frm1 *window() const { return m_window.get(); }

private:
    void unload(FrmCode *lookup);

    AppContext &m_ctx;
    std::unique_ptr<Frm1> m_window;
};

} // namespace velmar
