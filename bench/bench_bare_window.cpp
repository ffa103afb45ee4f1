// The yardstick for bench_start_window: a bare Qt program that shows one Persian label and
// ends as soon as it is painted. It links Qt Widgets only.
#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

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
    QApplication app(argc, argv);
    QuitWhenPainted quit;
    app.installEventFilter(&quit);
    QLabel label(QStringLiteral("پرسشنامه شخصيت"));
    label.show();
    return QApplication::exec();
}
