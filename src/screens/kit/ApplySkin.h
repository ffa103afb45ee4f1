#pragma once

#include <QString>

class QWidget;

namespace velmar {

// Applies the skin named in skin/skin.txt to a screen; a missing skin leaves the plain look.
void applyCurrentSkin(QWidget &screen, const QString &programFolder);

} // namespace velmar
