#pragma once

#include "core/reports/ReportLayout.h"
#include "screens/kit/Dialogs.h"

#include <QList>
#include <QPair>
#include <QQueue>

#include <optional>

namespace velmar::test {

// The dialog double: records what a screen shows and answers from queues.
class ScriptedDialogs final : public Dialogs
{
public:
    enum class Kind { Message, Choice, AutoClosing, Input, Password, OpenFile, SaveFile, OpenBackup };
    struct Shown {
        Kind kind;
        QString text;  // file dialogs: the folder (or proposed file) they open on
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        QString filter; // file dialogs
        int closesAfterMs = 0; // auto-closing messages
        QStringList choices;   // choose()
    };

    QList<Shown> shown;
    QQueue<Answer> answers;      // message answers; when empty the default button: No for YesNoSafe, else Ok
    QQueue<int> choices;         // choose(): the index pressed; the default choice when empty
    QQueue<QString> inputs;      // input boxes; empty (cancel) when empty
    QQueue<QString> fileNames;   // file dialogs; empty (cancel) when empty
    QList<ReportLayout> shownReports;
    QStringList shownPagedReports; // their titles
    QList<QUrl> openedAddresses;
    QList<QPair<QString, QStringList>> startedPrograms;
    std::optional<int> endedWith;

    const Shown *last() const { return shown.isEmpty() ? nullptr : &shown.last(); }

    Answer message(QWidget *owner, const QString &text, const QString &title, Icon icon,
                   Buttons buttons) override;
    int choose(QWidget *owner, const QString &text, const QString &title, Icon icon, const QStringList &choices,
               int defaultChoice) override;
    void autoClosingMessage(QWidget *owner, const QString &text, int closeAfterMs = kAutoCloseMs) override;
    QString inputBox(QWidget *owner, const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    QString passwordBox(QWidget *owner, const QString &prompt, const QString &title) override;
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

} // namespace velmar::test
