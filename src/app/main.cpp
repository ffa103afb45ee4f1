#include "app/Application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const velmar::FontConfigWarmUp fonts;
    QApplication app(argc, argv);
    return velmar::runDesktopProgram(app);
}
