// Start-up to the first painted main window on a program folder, as the program starts; with
// --bare, a bare Qt window showing one Persian label instead. Each run is one process that ends
// as soon as its window is painted, so the two compare as whole processes (run-performance.sh).
//
//     bench_start_window FOLDER | bench_start_window --bare
#include "app/Application.h"
#include "app/Navigator.h"

#include "QuitWhenPainted.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: bench_start_window FOLDER | bench_start_window --bare\n", stderr);
        return 2;
    }
    const bool bare = qstrcmp(argv[1], "--bare") == 0;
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
    DesktopServices services(folder);
    Navigator navigator(services.context());
    if (!navigator.start())
        return 1;
    return QApplication::exec();
}
