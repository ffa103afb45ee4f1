#include "screens/kit/ApplySkin.h"

#include "core/settings/SkinFiles.h"

#include <QWidget>

namespace velmar {

void applyCurrentSkin(QWidget &screen, const QString &programFolder)
{
    const SkinFiles skins(programFolder);
    screen.setStyleSheet(skins.styleSheet(skins.currentNumber()));
}

} // namespace velmar
