/*
 * Builds screens from tables of control rows: add() makes the widget for each Kind and
 * placeControl() gives it its font, name, geometry in twips and layer, while addControls() walks a
 * table in order and puts a row inside an earlier row named by `in`. flowRightToLeft() lays
 * captions and controls leftwards from a right edge. The caption helpers name controls for screen
 * readers. CoverWhileShown watches a panel and, while it shows, takes Tab focus from the controls
 * whose middle it hides. Panels that overlap share a count kept in two dynamic properties on each
 * control, so a control's own focus policy comes back only when its last cover hides. LazyPanel
 * builds its contents once, on first open.
 */
#include "screens/kit/ScreenKit.h"

#include "base/FontMap.h"
#include "screens/kit/ApplySkin.h"
#include "screens/kit/ScreenReader.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextDocument>
#include <QTextOption>

namespace velmar::ScreenKit {

QFont font(const QString &family, qreal points, QFont::Weight weight)
{
    // A Normal request leaves whatever weight mappedFont() gave; only other weights are forced.
    QFont made = mappedFont(family);
    made.setPointSizeF(points);
    if (weight != QFont::Normal)
        made.setWeight(weight);
    return made;
}

QFont captionFont()
{
    return font(QStringLiteral("B Nazanin"), 12, QFont::Bold);
}

QWidget *add(QWidget *parent, const Control &row)
{
    QWidget *made = nullptr;
    // Panel and Frame make the same QFrame; placeControl() tells them apart.
    switch (row.kind) {
    case Kind::Panel:
    case Kind::Frame: made = new QFrame(parent); break;
    case Kind::Group: made = new QGroupBox(row.caption, parent); break;
    case Kind::Label: made = new QLabel(captionText(row.caption), parent); break;
    case Kind::Button: made = new QPushButton(row.caption, parent); break;
    case Kind::LineEdit: made = new QLineEdit(row.caption, parent); break;
    case Kind::List: made = new QComboBox(parent); break;
    case Kind::CheckBox: made = new QCheckBox(row.caption, parent); break;
    case Kind::Option: made = new QRadioButton(row.caption, parent); break;
    case Kind::TextBox: made = new QPlainTextEdit(row.caption, parent); break;
    case Kind::Grid: made = new QTableView(parent); break;
    }
    placeControl(made, row);
    return made;
}

void placeControl(QWidget *made, const Control &row)
{
    // The panel's caption font is set before the row font, so a row that names a family still
    // overrides it.
    if (row.kind == Kind::Panel) {
        static_cast<QFrame *>(made)->setFrameShape(QFrame::StyledPanel);
        made->setFont(captionFont());
    } else if ((row.kind == Kind::Label || row.kind == Kind::Button) && made->parentWidget() && !row.font.family) {
        made->setFont(made->parentWidget()->font());
    }
    made->setObjectName(QString::fromLatin1(row.name));
    if (row.font.family && *row.font.family)
        made->setFont(font(QString::fromLatin1(row.font.family), row.font.points, row.font.weight));
    made->setGeometry(row.at.rect());
    if (row.layer != Layer::Own)
        setLayer(made, row.layer);
}

QList<QWidget *> addControls(QWidget *screen, const QList<Control> &rows)
{
    QList<QWidget *> built;
    built.reserve(rows.size());
    for (const Control &row : rows) {
        QWidget *parent = screen;
        // Every earlier control is scanned and the last match is kept, so among duplicate names
        // the latest earlier row wins. With no match, the screen stays the parent and the assert
        // fires in debug builds.
        if (row.in) {
            for (QWidget *earlier : std::as_const(built))
                if (earlier->objectName() == QLatin1StringView(row.in))
                    parent = earlier;
            Q_ASSERT_X(parent != screen, "addControls", row.in);
        }
        built << add(parent, row);
    }
    return built;
}

void flowRightToLeft(QWidget *parent, int rightTwips, int topTwips, int heightTwips, const QList<FlowField> &fields)
{
    const QFontMetrics metrics(parent->font());
    const int top = Twips::toPixels(topTwips), height = Twips::toPixels(heightTwips);
    int right = Twips::toPixels(rightTwips);
    for (const FlowField &field : fields) {
        // Example: right 400 and a caption 50 px wide give a 56 px label at x 344, and right
        // becomes 342. An 80 px control then sits at x 262 and leaves right at 259. The gap before
        // the next field brings it to 249.
        const int width = metrics.horizontalAdvance(field.caption) + 6;
        auto *caption = new QLabel(field.caption, parent);
        // A list beside its box: the caption labels the list, since a list's own accessible name
        // is its current entry where screen readers read Qt through AT-SPI; the box is named.
        QWidget *labelled = field.controls.first().first;
        for (const auto &[control, twips] : field.controls)
            if (qobject_cast<QComboBox *>(control))
                labelled = control;
        nameAfter(caption, labelled);
        for (const auto &[control, twips] : field.controls)
            if (control != labelled)
                control->setAccessibleName(spokenCaption(field.caption));
        caption->setGeometry(right - width, top, width, height);
        right -= width + 2;
        for (const auto &[control, twips] : field.controls) {
            const int controlWidth = Twips::toPixels(twips);
            control->setGeometry(right - controlWidth, top, controlWidth, height);
            right -= controlWidth + 3;
        }
        right -= 10;
    }
}

QFrame *panel(QWidget *parent, const char *name, const Place &at)
{
    return add<QFrame>(parent, {Kind::Panel, name, {}, at});
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const Place &at)
{
    return add<QPushButton>(parent, {Kind::Button, name, caption, at});
}

QString captionText(const QString &caption)
{
    // Example: " :Name" trims to ":Name" and becomes "Name:". A lone ":" or a caption with no
    // leading colon comes back untrimmed, exactly as given.
    const QString words = caption.trimmed();
    if (!words.startsWith(u':') || words.size() < 2)
        return caption;
    return words.mid(1).trimmed() + u':';
}

namespace {

class CtrlTabTypesTab final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only exactly Ctrl is accepted, so Ctrl+Shift+Tab passes on. Returning true consumes the
        // key, and focus does not move.
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier)
            return false;
        // The cast holds because tabLeavesBox() installs this filter only on a QPlainTextEdit.
        static_cast<QPlainTextEdit *>(watched)->insertPlainText(QStringLiteral("\t"));
        return true;
    }
};

} // namespace

void tabLeavesBox(QPlainTextEdit *box)
{
    box->setTabChangesFocus(true);
    // The filter is parented on the box, so it is deleted with it.
    box->installEventFilter(new CtrlTabTypesTab(box));
}

QString spokenCaption(const QString &caption)
{
    QString words = caption.trimmed();
    // Any number of colons is stripped at either end: "::Name:" gives "Name".
    while (words.startsWith(u':'))
        words.remove(0, 1);
    while (words.endsWith(u':'))
        words.chop(1);
    return words.trimmed();
}

void nameAfter(QLabel *caption, QWidget *control)
{
    caption->setBuddy(control);
    control->setAccessibleName(spokenCaption(caption->text()));
    // An editable list's typing box is reached on its own.
    if (auto *list = qobject_cast<QComboBox *>(control); list && list->lineEdit())
        list->lineEdit()->setAccessibleName(control->accessibleName());
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const Place &at)
{
    return add<QLabel>(parent, {Kind::Label, name, text, at});
}

void rightToLeftText(QPlainTextEdit *box)
{
    box->setLayoutDirection(Qt::RightToLeft);
    // The option comes back by value, so it is changed and then set again. AlignAbsolute makes
    // AlignRight mean the right edge whatever the layout direction.
    QTextOption option = box->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    box->document()->setDefaultTextOption(option);
}

void fixedTextColour(QWidget *box, const QColor &colour)
{
    // A widget's own style sheet wins over any that it inherits, whatever their selectors.
    box->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

void fixedColours(QWidget *box, const QColor &text, const QColor &background)
{
    // The universal selector reaches the box's own child widgets as well; %1 is used again for the
    // focus border.
    box->setStyleSheet(QStringLiteral("* { color: %1; background-color: %2; } *:focus { border: 2px solid %1; }")
                           .arg(text.name(), background.name()));
}

namespace {

// How many shown panels cover a control, and its own focus policy from before the first.
const char *const kCoveredBy = "velmarCoveredBy";
// Both values live on the control itself, so every CoverWhileShown sees the same count.
const char *const kOwnFocusPolicy = "velmarOwnFocusPolicy";

class CoverWhileShown final : public QObject
{
public:
    explicit CoverWhileShown(QWidget *panel)
        : QObject(panel)
        , m_panel(panel)
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        // Move and Resize change which middles the panel covers, so the covered set is worked out
        // again.
        case QEvent::ZOrderChange: // raised over others after it showed
        case QEvent::Move:
        case QEvent::Resize:
            if (m_panel->isVisible())
                cover();
            break;
        case QEvent::Hide: uncover(); break;
        default: break;
        }
        // Returning false lets the panel still handle every event it is sent.
        return false;
    }

private:
    // The control's middle lies under the panel, and the panel stands above it: under their
    // nearest common parent, the panel's branch comes later in the stacking order.
    bool covers(QWidget *control) const
    {
        QWidget *window = m_panel->window();
        // A control in another window, the panel itself, and the panel's ancestors and descendants
        // are never covered.
        if (control == m_panel || control->window() != window || m_panel->isAncestorOf(control)
            || control->isAncestorOf(m_panel))
            return false;
        // Both rectangles are mapped into window coordinates, and only the control's centre point
        // is tested.
        if (!QRect(m_panel->mapTo(window, QPoint()), m_panel->size()).contains(control->mapTo(window, control->rect().center())))
            return false;
        QWidget *panelSide = m_panel;
        // Climbs from the panel to the child of the nearest common ancestor, then from the control
        // to its sibling under that same parent. A later place in children() paints on top.
        while (!panelSide->parentWidget()->isAncestorOf(control))
            panelSide = panelSide->parentWidget();
        QWidget *controlSide = control;
        while (controlSide->parentWidget() != panelSide->parentWidget())
            controlSide = controlSide->parentWidget();
        const QObjectList &order = panelSide->parentWidget()->children();
        return order.indexOf(panelSide) > order.indexOf(controlSide);
    }

    void cover()
    {
        // Uncovering first means a repeated Show or Move never counts this panel twice for the
        // same control.
        uncover();
        const QList<QWidget *> controls = m_panel->window()->findChildren<QWidget *>();
        for (QWidget *control : controls) {
            // A control without Tab focus is still counted when another panel already took its Tab
            // focus away.
            if (!(control->focusPolicy() & Qt::TabFocus) && control->property(kCoveredBy).toInt() == 0)
                continue;
            if (!covers(control))
                continue;
            const int coveredBy = control->property(kCoveredBy).toInt();
            // Example: a StrongFocus control covered by two panels counts 1, then 2, and
            // StrongFocus is saved only at 1. When the first panel hides, the count drops to 1;
            // when the second hides, it drops to 0 and StrongFocus is restored.
            if (coveredBy == 0)
                control->setProperty(kOwnFocusPolicy, int(control->focusPolicy()));
            control->setProperty(kCoveredBy, coveredBy + 1);
            control->setFocusPolicy(Qt::FocusPolicy(control->focusPolicy() & ~Qt::TabFocus));
            m_covered << control;
        }
    }

    void uncover()
    {
        for (const QPointer<QWidget> &control : std::as_const(m_covered)) {
            // The QPointer skips a control deleted while it was covered.
            if (!control)
                continue;
            const int coveredBy = control->property(kCoveredBy).toInt() - 1;
            control->setProperty(kCoveredBy, coveredBy);
            if (coveredBy == 0)
                control->setFocusPolicy(Qt::FocusPolicy(control->property(kOwnFocusPolicy).toInt()));
        }
        m_covered.clear();
    }

    QWidget *m_panel;
    QList<QPointer<QWidget>> m_covered;
};

} // namespace

void coverWhileShown(QWidget *panel)
{
    // The Over layer keeps geometryProblems() from reporting the panel's overlap; the filter
    // object is parented on the panel.
    setLayer(panel, Layer::Over);
    new CoverWhileShown(panel);
}

void focusFirstControl(QWidget *area)
{
    // Only for the keyboard (Tab has moved focus in the window) or a screen reader: a mouse
    // user's window keeps the look it had.
    if (!area->window()->testAttribute(Qt::WA_KeyboardFocusChange) && !ScreenReader::isActive())
        return;
    const QWidget *focused = area->window()->focusWidget();
    if (focused && area->isAncestorOf(focused))
        return;
    // Walks the focus chain from just after the area round to it again, and takes the first
    // enabled descendant that accepts Tab focus and is visible within the area.
    for (QWidget *next = area->nextInFocusChain(); next != area; next = next->nextInFocusChain())
        if (area->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled()
            && next->isVisibleTo(area)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

LazyPanel::LazyPanel(QWidget *parent)
    : QFrame(parent)
{
    coverWhileShown(this);
}

void LazyPanel::open()
{
    // The contents exist before showing. raise() puts the panel last among its siblings, which
    // covers() reads as on top, and it sends the ZOrderChange that recomputes the cover. Focus
    // moves last, once opened() has filled the controls.
    build();
    show();
    raise();
    opened();
    focusFirstControl(this);
}

void LazyPanel::build()
{
    if (m_built)
        return;
    // The flag is set before buildContents(), so a build() reached from inside it returns at once.
    m_built = true;
    buildContents();
}

void placeScreen(QWidget &screen, const QString &programFolder, QPoint twips)
{
    // The twips are turned into pixels before the move; the skin is applied after it.
    screen.move(Twips::point(twips.x(), twips.y()));
    applyCurrentSkin(screen, programFolder);
}

} // namespace velmar::ScreenKit
