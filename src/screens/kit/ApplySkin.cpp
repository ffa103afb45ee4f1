#include "screens/kit/ApplySkin.h"

#include "core/settings/SkinFiles.h"

#include <QWidget>

namespace velmar {

void applyCurrentSkin(QWidget &screen, const QString &programFolder)
{
    const SkinFiles skins(programFolder);
    screen.setStyleSheet(withFocusShown(skins.styleSheet(skins.currentNumber())));
}

QString withFocusShown(const QString &skinStyleSheet)
{
    // No colour named: a border without one takes the skin's own (the field's border colour, or
    // the skin's focus colour where it sets one), and a frame without one the text's colour.
    static const QString focus = QStringLiteral(
        "\nQLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus,"
        " QAbstractItemView:focus, QPushButton:focus { border-width: 2px; border-style: solid; }"
        "\nQCheckBox:focus, QRadioButton:focus { border-width: 1px; border-style: dotted; }\n");
    if (skinStyleSheet.isEmpty())
        return {}; // the plain look shows focus by itself
    return skinStyleSheet + focus;
}

} // namespace velmar
