#include "screens/kit/QtDialogs.h"

#include "base/AppVersion.h"
#include "screens/kit/BackupFileDialog.h"
#include "screens/kit/ReportPreview.h"
#include "screens/kit/ScreenReader.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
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
    bool ok = false;
    const QString text = QInputDialog::getText(owner, title, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : QString();
}

QString QtDialogs::passwordBox(QWidget *owner, const QString &prompt, const QString &title)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner, title, prompt, QLineEdit::Password, QString(), &ok);
    return ok ? text : QString();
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
