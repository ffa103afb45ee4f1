/*
 * Builds a screen's widgets. Panels, buttons and labels each get their parent, an object name and
 * a geometry taken from a Place; panels also get the bold caption font. placeScreen then moves a
 * finished screen and applies the current skin from the program folder.
 */
#include "ScreenKit.h"

#include "settings/ApplySkin.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace velmar::ScreenKit {

QFont captionFont()
{
    QFont font(QStringLiteral("B Nazanin"), 12);
    font.setBold(true);
    return font;
}

QFrame *panel(QWidget *parent, const char *name, const Place &at)
{
    auto *frame = new QFrame(parent);
    // The object name is a char string read as Latin-1, so a name outside Latin-1 does not come
    // through unchanged.
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(at.rect());
    frame->setFont(captionFont());
    return frame;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const Place &at)
{
    auto *made = new QPushButton(caption, parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setGeometry(at.rect());
    return made;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const Place &at)
{
    auto *made = new QLabel(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setGeometry(at.rect());
    return made;
}

// The screen is moved before the skin is applied. Both steps act on the same widget, and the
// program folder goes to applyCurrentSkin as given.
void placeScreen(QWidget &screen, const QString &programFolder, QPoint twips)
{
    screen.move(Twips::point(twips.x(), twips.y()));
    applyCurrentSkin(screen, programFolder);
}

} // namespace velmar::ScreenKit
