#pragma once

#include "app/MainWindow.h"
#include "app/Navigator.h"
#include "base/Clock.h"
#include "base/WebAddresses.h"
#include "core/online/OnlineAccess.h"
#include "core/store/DataStore.h"
#include "core/store/SingleInstanceGuard.h"
#include "screens/kit/AppContext.h"
#include "ScriptedDialogs.h"
#include "TestFolder.h"

#include <QApplication>
#include <QKeyEvent>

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

// Types text as a keyboard layout does, one key press per character; unlike QTest::keyClicks it
// takes characters outside ASCII, such as the digits of a Persian keyboard.
inline void typeText(QWidget *box, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

inline const QByteArray kTestAddresses = "site=http://site.test/\nshop=http://shop.test\n"
                                         "channel=https://channel.test/velmar\nchannelHandle=@test_channel\n";

// A main window over its own program folder, with the dialog double, a fixed clock
// (Monday 25 March 2024, 09:05:07) and a connection test that says connected, loaded by the navigator (which opens the other screens) but
// not yet started: tests run startUp() themselves. navigator.load() makes a fresh one.
struct MainWindowFixture {
    TestFolder folder;
    DataStore store{folder.path()};
    ScriptedDialogs dialogs;
    WebAddresses web;
    FixedClock clock{QDateTime(QDate(2024, 3, 25), QTime(9, 5, 7))};
    SingleInstanceGuard guard{folder.path()};
    OnlineAccess online{[] { return true; }, {}, 5000};
    AppContext context{folder.path(), store, dialogs, web, clock, guard, online};
    Navigator navigator{context};
    MainWindow *window = nullptr;

    MainWindowFixture()
    {
        folder.write(WebAddresses::settingsFileName(), kTestAddresses);
        web = WebAddresses::load(folder.path());
        window = navigator.load();
    }
    // A main window unloaded with deleteLater goes before the store it reads.
    ~MainWindowFixture() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    template<typename T = QWidget>
    T *control(const char *name) const
    {
        return findControl<T>(window, name);
    }
};

} // namespace velmar::test
