// Start-up to the first painted main window on a program folder, as the program starts; with
// --bare, a bare Qt window showing one Persian label instead. Each run is one process that ends
// as soon as its window is painted, so the two compare as whole processes (run-performance.sh).
//
//     bench_start_window FOLDER | bench_start_window --bare
#include "online/OnlineAccess.h"
#include "shell/Application.h"
#include "shell/Navigator.h"
#include "shell/QtDialogs.h"
#include "shell/SingleInstanceGuard.h"
#include "shell/WebAddresses.h"
#include "store/DataStore.h"
#include "subjects/Clock.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// Ends the program once a window has been painted: the rest of that paint pass, and its flush
// to the screen, run before the posted quit.
class QuitWhenPainted : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: bench_start_window FOLDER | bench_start_window --bare\n", stderr);
        return 2;
    }
    const bool bare = qstrcmp(argv[1], "--bare") == 0;
    // As the program's main() does.
    std::optional<velmar::FontConfigWarmUp> fonts;
    if (!bare)
        fonts.emplace();
    QApplication app(argc, argv);
    QuitWhenPainted quit;
    app.installEventFilter(&quit);
    if (bare) {
        QLabel label(QStringLiteral("پرسشنامه شخصيت"));
        label.show();
        return QApplication::exec();
    }

    using namespace velmar;
    setUpPersianApplication(app);
    const QString folder = QCoreApplication::arguments().at(1);
    DataStore store(folder);
    QtDialogs dialogs;
    const WebAddresses web = WebAddresses::load(folder);
    const SystemClock clock;
    SingleInstanceGuard guard(folder);
    const OnlineAccess online = OnlineAccess::system();
    AppContext context{folder, store, dialogs, web, clock, guard, online};
    Navigator navigator(context);
    if (!navigator.start())
        return 1;
    return QApplication::exec();
}
