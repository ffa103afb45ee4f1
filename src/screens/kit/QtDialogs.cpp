#include "screens/kit/QtDialogs.h"

#include "base/AppVersion.h"
#include "screens/kit/BackupFileDialog.h"
#include "screens/kit/ReportPreview.h"
#include "screens/kit/ScreenReader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace velmar {

namespace {

QMessageBox::Icon toQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::None: return QMessageBox::NoIcon;
    case Dialogs::Icon::Information: return QMessageBox::Information;
    case Dialogs::Icon::Warning: return QMessageBox::Warning;
    case Dialogs::Icon::Critical: return QMessageBox::Critical;
    case Dialogs::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(Dialogs::Buttons buttons)
{
    switch (buttons) {
    case Dialogs::Buttons::Ok: return QMessageBox::Ok;
    case Dialogs::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Dialogs::Buttons::YesNo:
    case Dialogs::Buttons::YesNoSafe: return QMessageBox::Yes | QMessageBox::No;
    case Dialogs::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Dialogs::Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

Dialogs::Answer fromQt(int button)
{
    switch (button) {
    case QMessageBox::Yes: return Dialogs::Answer::Yes;
    case QMessageBox::No: return Dialogs::Answer::No;
    case QMessageBox::Retry: return Dialogs::Answer::Retry;
    case QMessageBox::Ok: return Dialogs::Answer::Ok;
    default: return Dialogs::Answer::Cancel;
    }
}

// An input box wide enough for its title: a window manager cuts a longer one short in its title bar
// («کد آزم...د کنيد»). The title bar's font is the window manager's, approximated by the
// application's font made bold, as title bars mostly set it; beside the title, the room of the
// bar's icon, its three buttons (some wider than high) and its margins, about six squares of the
// bar's height. Never wider than the screen.
QString askText(QWidget *owner, const QString &prompt, const QString &title, QLineEdit::EchoMode echo,
                const QString &text)
{
    QInputDialog box(owner);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextEchoMode(echo);
    box.setTextValue(text);
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QStyle *style = box.style();
    int wanted = QFontMetrics(titleFont).horizontalAdvance(title)
                 + 6 * style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        wanted = qMin(wanted, screen->availableGeometry().width());
    // The box keeps to what its layout wants: the prompt's line, between the layout's margins,
    // wants the width.
    if (auto *promptLine = box.findChild<QLabel *>())
        promptLine->setMinimumWidth(wanted - style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &box)
                                    - style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &box));
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

// A mnemonic's underline breaks the joins of a Persian caption («بـله»): the buttons have none.
void withoutMnemonics(QMessageBox &box)
{
    for (QAbstractButton *button : box.buttons())
        button->setText(button->text().remove(u'&'));
}

} // namespace

Dialogs::Answer QtDialogs::message(QWidget *owner, const QString &text, const QString &title,
                                   Icon icon, Buttons buttons)
{
    QMessageBox box(toQt(icon), title.isEmpty() ? AppVersion::title() : title, text, toQt(buttons), owner);
    if (buttons == Buttons::YesNoSafe) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    }
    withoutMnemonics(box);
    return fromQt(box.exec());
}

int QtDialogs::choose(QWidget *owner, const QString &text, const QString &title, Icon icon, const QStringList &choices,
                      int defaultChoice)
{
    QMessageBox box(toQt(icon), title.isEmpty() ? AppVersion::title() : title, text, QMessageBox::NoButton, owner);
    QList<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    if (buttons.isEmpty())
        return -1;
    if (auto *chosen = qobject_cast<QPushButton *>(buttons.value(defaultChoice)))
        box.setDefaultButton(chosen);
    box.setEscapeButton(buttons.last());
    box.exec();
    const qsizetype pressed = buttons.indexOf(box.clickedButton());
    return int(pressed < 0 ? buttons.size() - 1 : pressed);
}

void QtDialogs::autoClosingMessage(QWidget *owner, const QString &text, int closeAfterMs)
{
    QMessageBox box(QMessageBox::NoIcon, autoClosingTitle(), text, QMessageBox::Ok, owner);
    withoutMnemonics(box);
    // The timer belongs to the box: a box the user closes first takes its timer with it.
    auto *timer = new QTimer(&box);
    timer->setSingleShot(true);
    timer->setInterval(closeAfterMs);
    QObject::connect(timer, &QTimer::timeout, &box, [&box] { box.done(QMessageBox::Ok); });
    // The box announces itself as an alert; for a screen reader's user it stays until dismissed.
    if (!ScreenReader::isActive())
        timer->start();
    box.exec();
}

QString QtDialogs::inputBox(QWidget *owner, const QString &prompt, const QString &title,
                            const QString &defaultText)
{
    return askText(owner, prompt, title, QLineEdit::Normal, defaultText);
}

QString QtDialogs::passwordBox(QWidget *owner, const QString &prompt, const QString &title)
{
    return askText(owner, prompt, title, QLineEdit::Password, QString());
}

QString QtDialogs::openFileName(QWidget *owner, const QString &title, const QString &folder,
                                const QString &filter)
{
    return QFileDialog::getOpenFileName(owner, title, folder, filter);
}

QString QtDialogs::saveFileName(QWidget *owner, const QString &title, const QString &folder,
                                const QString &filter)
{
    return QFileDialog::getSaveFileName(owner, title, folder, filter);
}

QString QtDialogs::openBackupFileName(QWidget *owner, const QString &folder)
{
    BackupFileDialog dialog(owner, folder);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void QtDialogs::showReport(QWidget *owner, const ReportLayout &report)
{
    showReportPreview(report, *this, owner);
}

void QtDialogs::showReport(QWidget *owner, const PagedReport &report)
{
    showReportPreview(report, *this, owner);
}

bool QtDialogs::openAddress(const QUrl &address)
{
    return QDesktopServices::openUrl(address);
}

bool QtDialogs::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

void QtDialogs::endProgram(int exitCode)
{
    // Queued, so it also ends a program whose event loop has not started yet.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); },
        Qt::QueuedConnection);
}

} // namespace velmar
