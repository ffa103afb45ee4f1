/*
 * Gives a QLabel link behaviour beyond the mouse handling in its header. Return, Enter and Space
 * emit the same clicked() signal as a mouse release, and a dotted outline shows keyboard focus.
 * The first constructor call installs an accessibility factory that presents each ClickableLabel
 * as a Link. That link's press action calls click(), so a screen reader's activation also reaches
 * clicked().
 */
#include "screens/kit/ClickableLabel.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace velmar {

namespace {

// What a screen reader is told: a link, which its press action follows.
class AccessibleLink final : public QAccessibleWidget
{
public:
    explicit AccessibleLink(ClickableLabel *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString &action) override
    {
        // The press action is routed to click(), so it emits clicked() as a mouse release does;
        // any other action keeps the base widget's behaviour.
        if (action == pressAction())
            static_cast<ClickableLabel *>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *accessibleLink(const QString &className, QObject *object)
{
    // Qt asks every installed factory about every object; returning nullptr for anything but a
    // ClickableLabel leaves other widgets to Qt's own interfaces.
    if (className == QLatin1String(ClickableLabel::staticMetaObject.className()))
        if (auto *label = qobject_cast<ClickableLabel *>(object))
            return new AccessibleLink(label);
    return nullptr;
}

} // namespace

ClickableLabel::ClickableLabel(QWidget *parent)
    : QLabel(parent)
{
    // A function-local static is initialised only once, so the factory is installed once however
    // many labels are built; the comma expression just gives the static a value.
    static const bool installed = (QAccessible::installFactory(accessibleLink), true);
    Q_UNUSED(installed);
}

void ClickableLabel::keyPressEvent(QKeyEvent *event)
{
    // These keys emit clicked() and are consumed here, never reaching QLabel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickableLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // The keyboard's place, shown once the keyboard has moved focus.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // Inset so the 1 px dotted frame is drawn inside the widget's edges rather than cut off at
        // its right and bottom.
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

} // namespace velmar
