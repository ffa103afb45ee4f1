#pragma once

#include "base/Clock.h"
#include "base/WebAddresses.h"
#include "core/online/OnlineAccess.h"
#include "core/store/DataStore.h"
#include "core/store/SingleInstanceGuard.h"
#include "screens/kit/AppContext.h"
#include "screens/kit/QtDialogs.h"


class QApplication;

namespace velmar {

// Right-to-left layout, Persian Qt texts and the font map; shared by the program and the tests.
void setUpPersianApplication(QApplication &app);

// The services the screens of one program folder are given, made as the desktop program makes
// them (the program itself and the start-up benchmarks).
class DesktopServices
{
public:
    explicit DesktopServices(const QString &programFolder);
    DesktopServices(const DesktopServices &) = delete;
    DesktopServices &operator=(const DesktopServices &) = delete;
    AppContext &context() { return m_context; }

private:
    DataStore m_store;
    QtDialogs m_dialogs;
    const WebAddresses m_web;
    const SystemClock m_clock;
    SingleInstanceGuard m_guard;
    const OnlineAccess m_online;
    AppContext m_context;
};

// The desktop program on its program folder (chooseProgramFolder); returns the exit status.
int runDesktopProgram(QApplication &app);

} // namespace velmar
