/*
 * Creates the Qt application and returns the desktop program's exit code as the process's.
 */
#include "shell/Application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return velmar::runDesktopProgram(app);
}
