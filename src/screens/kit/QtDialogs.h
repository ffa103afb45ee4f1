/*
 * Implements Dialogs with Qt. Messages, choices and text input open modal boxes that return when
 * closed; files use Qt's file dialogs, with backups in BackupFileDialog. Reports open the preview,
 * while addresses and programs go to the desktop and process services. Answers map back to
 * Dialogs' enums; a missing choice or a cancelled text box gives -1 or empty text. endProgram only
 * queues the exit.
 */
#pragma once

#include "screens/kit/Dialogs.h"

namespace velmar {

class QtDialogs final : public Dialogs
{
public:
    Answer message(QWidget *owner, const QString &text, const QString &title, Icon icon,
                   Buttons buttons) override;
    // Unlike the base declaration, no default for defaultChoice is given here. A call through a
    // QtDialogs must pass it, while a call through Dialogs uses 0.
    int choose(QWidget *owner, const QString &text, const QString &title, Icon icon, const QStringList &choices,
               int defaultChoice) override;
    // Default arguments follow the static type of the call, so this default matches Dialogs' to
    // keep both kinds of call the same.
    void autoClosingMessage(QWidget *owner, const QString &text, int closeAfterMs = kAutoCloseMs) override;
    QString passwordBox(QWidget *owner, const QString &prompt, const QString &title) override;
    // A call through a QtDialogs must pass defaultText, since only the base declaration gives it a
    // default.
    QString inputBox(QWidget *owner, const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    QString openFileName(QWidget *owner, const QString &title, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(QWidget *owner, const QString &title, const QString &folder,
                         const QString &filter) override;
    QString openBackupFileName(QWidget *owner, const QString &folder) override;
    void showReport(QWidget *owner, const ReportLayout &report) override;
    void showReport(QWidget *owner, const PagedReport &report) override;
    bool openAddress(const QUrl &address) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
    void endProgram(int exitCode) override;
};

} // namespace velmar
