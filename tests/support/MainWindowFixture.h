#pragma once

#include "ScriptedDialogs.h"
#include "TestFolder.h"
#include "shell/AppContext.h"
#include "shell/Frm1.h"
#include "shell/SingleInstanceGuard.h"
#include "shell/WebAddresses.h"
#include "store/DataStore.h"
#include "subjects/Clock.h"

#include <memory>

namespace velmar::test {

// A screen's control by its object name; a missing one ends the test run at once.
template<typename T = QWidget>
T *findControl(const QWidget *screen, const char *name)
{
    T *found = screen->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

inline const QByteArray kTestAddresses = "site=http://site.test/\nshop=http://shop.test\n"
                                         "channel=https://channel.test/velmar\nchannelHandle=@test_channel\n";

// A main window over its own program folder, with the dialog double and a fixed clock
// (Monday 25 March 2024, 09:05:07).
struct MainWindowFixture {
    TestFolder folder;
    DataStore store{folder.path()};
    ScriptedDialogs dialogs;
    WebAddresses web;
    FixedClock clock{QDateTime(QDate(2024, 3, 25), QTime(9, 5, 7))};
    SingleInstanceGuard guard{folder.path()};
    AppContext context{folder.path(), store, dialogs, web, clock, guard};
    std::unique_ptr<Frm1> window;

    MainWindowFixture()
    {
        folder.write(WebAddresses::settingsFileName(), kTestAddresses);
        web = WebAddresses::load(folder.path());
        window = std::make_unique<Frm1>(context);
    }

    template<typename T = QWidget>
    T *control(const char *name) const
    {
        return findControl<T>(window.get(), name);
    }
};

} // namespace velmar::test
