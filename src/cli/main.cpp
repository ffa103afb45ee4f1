#include "cli/Cli.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

QtMessageHandler g_qtHandler = nullptr;

// A root shell has no runtime folder; Qt falls back to one in /tmp, which is where the program's
// single-instance lock lives then too. Saying so on every run of a batch only hides real output.
void withoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    g_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    g_qtHandler = qInstallMessageHandler(withoutRuntimeFolderNotice);
    // Fonts and a platform plugin only for the commands that draw; they never show a window.
    const auto app = velmar::cliApplication(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return velmar::runCli(arguments, QCoreApplication::applicationDirPath(), out, err);
}
