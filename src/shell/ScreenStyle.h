#pragma once

#include <QFont>

namespace velmar {

// Buttons and panel captions: "B Nazanin", 12 point, bold.
inline QFont captionFont()
{
    QFont font(QStringLiteral("B Nazanin"), 12);
    font.setBold(true);
    return font;
}

// A fixed-size window with a title bar, minimise and close boxes, and no maximise box.
inline constexpr Qt::WindowFlags kFixedWindowFlags = Qt::Window | Qt::MSWindowsFixedSizeDialogHint
                                                     | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                     | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

} // namespace velmar
