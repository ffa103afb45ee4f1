#pragma once

#include <thread>

class QApplication;

namespace velmar {

// Has fontconfig read its configuration and font caches (milliseconds of XML and files) on a
// second core while the application starts and connects to the display: by the first text they
// are ready. Made before the application, which it does not need; waits for the reading to end
// when it goes.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

private:
    std::thread m_reader;
};

// Right-to-left layout, Persian Qt texts and the font map; shared by the program and the tests.
void setUpPersianApplication(QApplication &app);

// The desktop program on its program folder (chooseProgramFolder); returns the exit status.
int runDesktopProgram(QApplication &app);

} // namespace velmar
