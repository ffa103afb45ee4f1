#pragma once

#include <QFont>
#include <QString>

namespace velmar {

// Maps the font names the screens and reports use to installed faces.
void installFontSubstitutions();

// A font of a documented family ("B Nazanin", "Arial" …) set straight to the installed face it
// maps to, looked up once per family: Qt then never searches for a face that is not there,
// which it otherwise does for every new size and weight.
QFont mappedFont(const QString &family, int pointSize = -1);

} // namespace velmar
