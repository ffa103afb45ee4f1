#pragma once

class QApplication;

namespace velmar {

// Right-to-left layout, Persian Qt texts and the font map; shared by the program and the tests.
void setUpPersianApplication(QApplication &app);

// The desktop program on its program folder (chooseProgramFolder); returns the exit status.
int runDesktopProgram(QApplication &app);

} // namespace velmar
