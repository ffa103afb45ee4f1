#pragma once

#include <QString>

class QWidget;

namespace velmar {

// Applies the skin named in skin/skin.txt to a screen; a missing skin leaves the plain look.
void applyCurrentSkin(QWidget &screen, const QString &programFolder);

// A skin's style sheet with the keyboard's place always shown: a focused field or button gets a
// border twice as thick, a focused tick box or option a dotted frame, in the skin's own colours.
// Shipped skins colour it themselves; this covers skin files made before they did.
QString withFocusShown(const QString &skinStyleSheet);

} // namespace velmar
