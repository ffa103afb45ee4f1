/*
 * Each prompting call appends a Shown record to `shown` before it answers, so a test can check
 * what appeared and in which order. The answer is the next entry of its queue, or the default or
 * cancel outcome when that queue is empty. Message and choice dialogs record AppVersion::title()
 * in place of an empty title. The report, address, program and exit calls only record what they
 * were given.
 */
#include "ScriptedDialogs.h"

#include "base/AppVersion.h"
#include "core/reports/PagedReport.h"

namespace velmar::test {

Dialogs::Answer ScriptedDialogs::message(QWidget *, const QString &text, const QString &title,
                                         Icon icon, Buttons buttons)
{
    shown.append({Kind::Message, text, title.isEmpty() ? AppVersion::title() : title, icon, buttons, {}, 0, {}});
    if (!answers.isEmpty())
        return answers.dequeue();
    return buttons == Buttons::YesNoSafe ? Answer::No : Answer::Ok; // Enter: the default button
}

int ScriptedDialogs::choose(QWidget *, const QString &text, const QString &title, Icon icon, const QStringList &choices,
                            int defaultChoice)
{
    shown.append({Kind::Choice, text, title.isEmpty() ? AppVersion::title() : title, icon, Buttons::Ok, {}, 0, choices});
    // `this->` picks the member queue, which the choices parameter hides; with nothing queued the
    // caller's defaultChoice comes back.
    return this->choices.isEmpty() ? defaultChoice : this->choices.dequeue();
}

void ScriptedDialogs::autoClosingMessage(QWidget *, const QString &text, int closeAfterMs)
{
    shown.append({Kind::AutoClosing, text, autoClosingTitle(), Icon::None, Buttons::Ok, {}, closeAfterMs, {}});
}

QString ScriptedDialogs::inputBox(QWidget *, const QString &prompt, const QString &title,
                                  const QString &)
{
    shown.append({Kind::Input, prompt, title, Icon::None, Buttons::OkCancel, {}, 0, {}});
    // inputBox and passwordBox take from the one `inputs` queue, so queued texts must follow the
    // order of both kinds of call together.
    return inputs.isEmpty() ? QString() : inputs.dequeue();
}

QString ScriptedDialogs::passwordBox(QWidget *, const QString &prompt, const QString &title)
{
    shown.append({Kind::Password, prompt, title, Icon::None, Buttons::OkCancel, {}, 0, {}});
    return inputs.isEmpty() ? QString() : inputs.dequeue();
}

QString ScriptedDialogs::openFileName(QWidget *, const QString &title, const QString &folder, const QString &filter)
{
    // For file dialogs the folder goes into the record's text field and the filter into its own
    // field.
    shown.append({Kind::OpenFile, folder, title, Icon::None, Buttons::OkCancel, filter, 0, {}});
    // The open, save and backup dialogs share `fileNames`, so one queue serves them in call order.
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedDialogs::saveFileName(QWidget *, const QString &title, const QString &folder, const QString &filter)
{
    shown.append({Kind::SaveFile, folder, title, Icon::None, Buttons::OkCancel, filter, 0, {}});
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedDialogs::openBackupFileName(QWidget *, const QString &folder)
{
    shown.append({Kind::OpenBackup, folder, {}, Icon::None, Buttons::OkCancel, {}, 0, {}});
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

void ScriptedDialogs::showReport(QWidget *, const ReportLayout &report)
{
    shownReports.append(report);
}

void ScriptedDialogs::showReport(QWidget *, const PagedReport &report)
{
    // Only the report's title is kept, not the report itself.
    shownPagedReports.append(report.title());
}

bool ScriptedDialogs::openAddress(const QUrl &address)
{
    openedAddresses.append(address);
    // Nothing is opened; the address is recorded and success returned.
    return true;
}

bool ScriptedDialogs::startProgram(const QString &program, const QStringList &arguments)
{
    startedPrograms.append({program, arguments});
    return true;
}

void ScriptedDialogs::endProgram(int exitCode)
{
    // The exit code is recorded instead of ending the process, so the test keeps running;
    // endedWith stays empty until this is called.
    endedWith = exitCode;
}

} // namespace velmar::test
