// The yardstick for bench_start_window: a bare Qt program that shows one Persian label and
// ends as soon as it is painted. It links Qt Widgets only.
#include "QuitWhenPainted.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QuitWhenPainted quit;
    app.installEventFilter(&quit);
    QLabel label(QStringLiteral("پرسشنامه شخصيت"));
    label.show();
    return QApplication::exec();
}
