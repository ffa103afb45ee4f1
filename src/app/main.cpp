/*
 * Answers --help and --version on the console, or else starts QApplication and returns what
 * runDesktopProgram returns.
 */
#include "app/Application.h"
#include "base/AppVersion.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

const char *const kHelp =
    "Usage: velmar [--help | --version]\n"
    "Opens the VELMAR window: registration, the inventory, scoring, charts and reports.\n"
    "\n"
    "Options:\n"
    "  --help     prints this text\n"
    "  --version  prints the version\n";

} // namespace

int main(int argc, char *argv[])
{
    // Answered before Qt starts, so that they need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            // Prints "velmar 2.45" for kMajor 2 and kMinor 45; the minor number is not padded.
            std::printf("velmar %d.%d\n", velmar::AppVersion::kMajor, velmar::AppVersion::kMinor);
            return 0;
        }
    }
    QApplication app(argc, argv);
    return velmar::runDesktopProgram(app);
}
