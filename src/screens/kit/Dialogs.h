#pragma once

#include "base/Messages.h"
#include "core/reports/ReportFolder.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace velmar {

class PagedReport;
class ReportLayout;

// Everything a screen shows or starts outside its own window: message boxes, the auto-closing
// message, input boxes, file dialogs, addresses, programs, and ending the program. The program
// implements it with Qt; tests replace it with a scripted double.
class Dialogs
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    // YesNoSafe: a question whose Yes destroys or discards something: No is the default button
    // (Enter answers No) and Esc answers No.
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, YesNoSafe };
    enum class Answer { Ok, Cancel, Yes, No, Retry };

    virtual ~Dialogs() = default;

    // An empty title shows the application title.
    virtual Answer message(QWidget *owner, const QString &text, const QString &title = {},
                           Icon icon = Icon::None, Buttons buttons = Buttons::Ok) = 0;
    // A message whose buttons are the choices, in the order given (right to left); the index of
    // the one pressed. defaultChoice is the default button; Esc and closing the box answer the
    // last choice.
    virtual int choose(QWidget *owner, const QString &text, const QString &title, Icon icon,
                       const QStringList &choices, int defaultChoice = 0) = 0;
    // A plain OK box titled "پيام" that closes itself about a second (or the time given) after
    // it is shown.
    virtual void autoClosingMessage(QWidget *owner, const QString &text, int closeAfterMs = kAutoCloseMs) = 0;
    // Cancel gives the empty text.
    virtual QString inputBox(QWidget *owner, const QString &prompt, const QString &title,
                             const QString &defaultText = {}) = 0;
    // The same with the typed text hidden (a passphrase). Cancel gives the empty text.
    virtual QString passwordBox(QWidget *owner, const QString &prompt, const QString &title) = 0;
    // Cancel gives the empty text.
    virtual QString openFileName(QWidget *owner, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
    // Cancel gives the empty text; a name of a file that exists is taken only once the user has
    // said to replace it.
    virtual QString saveFileName(QWidget *owner, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
    // A backup to restore: whole names, encrypted ones marked (BackupFileDialog). Cancel gives the
    // empty text.
    virtual QString openBackupFileName(QWidget *owner, const QString &folder) = 0;
    // The report in its preview window, from which the user prints it or saves it as PDF.
    virtual void showReport(QWidget *owner, const ReportLayout &report) = 0;
    // The same for a report that paints its own pages.
    virtual void showReport(QWidget *owner, const PagedReport &report) = 0;
    virtual bool openAddress(const QUrl &address) = 0;
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
    virtual void endProgram(int exitCode) = 0;

    // Where reports are saved as PDF: what the save dialog proposes, kept from one save to the
    // next for as long as these dialogs live.
    ReportFolder &reportFolder() { return m_reportFolder; }

    static QString autoClosingTitle() { return Messages::messageTitle(); }
    static constexpr int kAutoCloseMs = 1000;

private:
    ReportFolder m_reportFolder;
};

} // namespace velmar
