#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

// Installed on the application, ends the program once a window has been painted: the rest of
// that paint pass, and its flush to the screen, run before the posted quit. Just before it
// quits, the program prints that moment (CLOCK_MONOTONIC, in seconds) on its standard output,
// so that its launcher can tell how long the window took to show (paired.py --shown).
class QuitWhenPainted : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            QTimer::singleShot(0, qApp, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        return false;
    }
};
