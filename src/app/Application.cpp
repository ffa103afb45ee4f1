#include "app/Application.h"

#include "app/Navigator.h"
#include "base/FontMap.h"
#include "base/Messages.h"
#include "core/store/ProgramFolder.h"
#include "screens/kit/ScreenKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QProxyStyle>
#include <QPushButton>
#include <QResource>
#include <QTranslator>

namespace velmar {

namespace {

// Dialog buttons without their stock pictures: laid out right to left, a picture beside the
// caption pushes the caption against the button's edge and cuts it ("تأييد").
class PlainDialogButtons final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Return presses the button that has keyboard focus on every screen, as Space does. Buttons
// that Qt already presses with Return (a dialog's auto-default buttons) and tick boxes and
// options keep their own handling.
class ReturnPressesFocusedButton final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || button->isCheckable())
            return false;
        if (auto *push = qobject_cast<QPushButton *>(button); push && push->autoDefault())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void setUpPersianApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("VELMAR"));
    // The desktop matches the window to its menu entry (velmar.desktop) and its icon. The
    // window's own icon is the one the package installs, taken from the program itself: a
    // search of the icon themes would cost the start a tenth of its time. It is kept drawn, as
    // raw pixels at the sizes the window system is given (tools/make_icon.py): drawing the SVG,
    // or reading any image file (the reader first loads every image plugin to ask whether it
    // reads the format), costs the start another millisecond or two.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmar"));
    QIcon icon;
    for (int size : {16, 32, 64, 128}) {
        const QByteArray pixels = QResource(QStringLiteral(":/icons/velmar-%1.rgba").arg(size)).uncompressedData();
        if (pixels.size() == qsizetype(size) * size * 4)
            icon.addPixmap(QPixmap::fromImage(
                QImage(reinterpret_cast<const uchar *>(pixels.constData()), size, size, QImage::Format_RGBA8888).copy()));
    }
    QApplication::setWindowIcon(icon);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    installFontSubstitutions();
    QApplication::setStyle(new PlainDialogButtons);
    QApplication::setFont(ScreenKit::font(QStringLiteral("B Nazanin"), 11));
    app.installEventFilter(new ReturnPressesFocusedButton(&app));

    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        qWarning("Qt's Persian translation (qtbase_fa) is not installed");
}

DesktopServices::DesktopServices(const QString &programFolder)
    : m_store(programFolder)
    , m_web(WebAddresses::load(programFolder))
    , m_guard(programFolder)
    , m_online(OnlineAccess::system())
    , m_context{programFolder, m_store, m_dialogs, m_web, m_clock, m_guard, m_online}
{
}

int runDesktopProgram(QApplication &app)
{
    setUpPersianApplication(app);
    // The program folder is decided here once and handed to everything else. It exists before
    // the single-instance guard takes its name from it.
    const QString programFolder = chooseProgramFolder(QApplication::applicationDirPath(), {},
                                                      QProcessEnvironment::systemEnvironment());
    QtDialogs dialogs;
    QString problem;
    if (!createProgramFolder(programFolder, &problem)) {
        dialogs.message(nullptr, problem, Messages::errorTitle(), Dialogs::Icon::Critical, Dialogs::Buttons::Ok);
        return 3;
    }

    DesktopServices services(programFolder);
    Navigator navigator(services.context());
    navigator.start();
    // A refused start has queued the end of the program with its status.
    return QApplication::exec();
}

} // namespace velmar
