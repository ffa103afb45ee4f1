// The lookup screen opened from the main menu on a program folder: the time from the click on
// its button until the screen and its grid are painted, and the process's peak memory. One
// opening per process; run-performance.sh runs it several times and takes the medians.
//
//     bench_lookup_open FOLDER     prints: milliseconds, peak MiB
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/Navigator.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>

#include <sys/resource.h>

namespace {

// Notes the first paint of the lookup grid's viewport.
class GridPainted : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->parent()
            && watched->parent()->objectName() == QStringLiteral("DataGrid1"))
            painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: bench_lookup_open FOLDER\n", stderr);
        return 2;
    }
    using namespace velmar;
    setUpPersianApplication(app);
    const QString folder = arguments.at(1);
    DesktopServices services(folder);
    Navigator navigator(services.context());
    if (!navigator.start())
        return 1;
    // The main window settles first: its own paint is not the lookup screen's.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    GridPainted grid;
    app.installEventFilter(&grid);
    auto *button = navigator.mainWindow()->findChild<QPushButton *>(QStringLiteral("Command4"));
    QElapsedTimer opening;
    opening.start();
    button->click();
    while (!grid.painted && opening.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(opening.nsecsElapsed()) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %.1f\n", ms, double(usage.ru_maxrss) / 1024.0);
    // The lookup screen goes before the data store it reads.
    QWidget *lookup = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == u"FrmCode")
            lookup = window;
    delete lookup;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the unloaded main window
    return grid.painted ? 0 : 1;
}
