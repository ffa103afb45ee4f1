/*
 * Checks a shown window's layout and returns one readable line per problem. A problem is a control
 * whose text the style would not fit, a child lying outside its parent, or two overlapping
 * siblings both marked Layer::Own. geometryProblems starts at the window, and check() walks its
 * visible child widgets, descending only into containers and not into controls. textMisfit picks a
 * per-type measure that asks the style for the text's room and clip, then passes them to misfit.
 * setLayer stores the mark that ownRoom reads when overlaps are tested.
 */
#include "screens/kit/ScreenKit.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

namespace velmar::ScreenKit {

namespace {

// Dynamic property name written by setLayer and read by ownRoom.
const char *const kLayer = "velmarLayer";

bool ownRoom(const QWidget *w)
{
    // Only siblings whose mark equals Layer::Own are compared for overlap; other widgets may share
    // space.
    return w->property(kLayer).toInt() == int(Layer::Own);
}

// What shows text or takes input: checked as one piece, never looked into.
bool isControl(const QWidget *w)
{
    // Controls are not recursed into, so their internal children, such as a scroll area's
    // viewport, are never checked for text, bounds or overlap.
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w)
           || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QProgressBar *>(w)
           || qobject_cast<const QTabBar *>(w);
}

QString nameOf(const QWidget *w, const QString &text)
{
    // Falls back to the class name; any text is appended in «», with newlines flattened and cut to
    // 30 characters. For example, an unnamed QPushButton showing "Save" becomes "QPushButton
    // «Save»".
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    if (!text.isEmpty())
        name += QStringLiteral(" «%1»").arg(QString(text).replace(u'\n', u' ').left(30));
    return name;
}

QString rectText(const QRect &r)
{
    // For example, "10,20 80×24": position, then size.
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Why text, laid out in a line box aligned in room, does not fit there: wider than room, or ink
// (the glyphs' own outline) outside clip, where the control cuts it or draws its border. Empty
// when it fits. A line box lower than the font's height is the font's.
QString misfit(const QFontMetrics &metrics, const QString &text, const QRect &room, Qt::Alignment alignment,
               const QRect &clip, int lineBox = 0)
{
    // Width is the widest line's advance, since each line is laid out on its own row.
    const QStringList lines = text.split(u'\n');
    int width = 0;
    for (const QString &line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    if (width > room.width())
        return QStringLiteral("text %1 px wide in %2").arg(width).arg(room.width());
    // The first line takes the larger of lineBox and the font height, and each further line adds
    // one line spacing. With height 16, spacing 18, three lines and lineBox 0, that gives 16 +
    // 2×18 = 52.
    const int boxHeight = qMax(lineBox, metrics.height()) + int(lines.size() - 1) * metrics.lineSpacing();
    // Centred by default, with the spare space rounded down above. A room 25 high at top 0 with a
    // box of 16 gives top = (25 − 16 + 1) / 2 = 5. Top or bottom alignment overrides this.
    int top = room.top() + (room.height() - boxHeight + 1) / 2;
    if (alignment & Qt::AlignTop)
        top = room.top();
    else if (alignment & Qt::AlignBottom)
        top = room.bottom() + 1 - boxHeight;
    // The first line's ink above its baseline, the last one's below.
    const int baseline = top + metrics.ascent();
    // tightBoundingRect is relative to the baseline, so its top is negative and lifts inkTop above
    // the baseline, while the last line's bottom lies below its own baseline.
    const int inkTop = baseline + metrics.tightBoundingRect(lines.first()).top();
    const int inkBottom = baseline + int(lines.size() - 1) * metrics.lineSpacing() + metrics.tightBoundingRect(lines.last()).bottom();
    // Ink is tested against clip, not room, because glyphs may reach into margins as long as the
    // control does not cut them.
    if (inkTop < clip.top() || inkBottom > clip.bottom())
        return QStringLiteral("text rows %1..%2 outside %3..%4").arg(inkTop).arg(inkBottom).arg(clip.top()).arg(clip.bottom());
    return {};
}

// A control measured at rest, as layouts measure it: neither focused nor under the mouse, whatever
// it is at the moment.
template<typename Option>
void atRest(Option &option, const QWidget *w)
{
    option.initFrom(w);
    // Focus and hover are cleared because some styles change borders in those states, which would
    // make the result depend on the moment of the check.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
}

QString labelMisfit(const QLabel *label)
{
    // A label showing a pixmap, or no text, has nothing to measure.
    if (!label->pixmap().isNull() || label->text().isEmpty())
        return {};
    if (label->wordWrap()) {
        // Wrapped text can always be made narrower, so only its height at the current width is
        // checked.
        const int wanted = label->heightForWidth(label->width());
        if (wanted > label->height())
            return QStringLiteral("wrapped text %1 px high in %2").arg(wanted).arg(label->height());
        return {};
    }
    const QSize wanted = label->sizeHint(); // text, margin, indent and frame
    if (wanted.width() > label->width())
        return QStringLiteral("text and margins %1 px wide in %2").arg(wanted.width()).arg(label->width());
    // Rich text is not laid out by plain font metrics, so it is judged by sizeHint's height alone.
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return wanted.height() > label->height()
                   ? QStringLiteral("text %1 px high in %2").arg(wanted.height()).arg(label->height())
                   : QString();
    // The text is placed within the contents less the vertical margin, but only the whole contents
    // rect cuts it.
    const QRect room = label->contentsRect().marginsRemoved(QMargins(0, label->margin(), 0, label->margin()));
    return misfit(label->fontMetrics(), label->text(), room, label->alignment(), label->contentsRect());
}

QString buttonMisfit(const QPushButton *button)
{
    QStyleOptionButton option;
    atRest(option, button);
    option.text = button->text();
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    // The style's contents rect depends on the default, auto-default and flat features set above,
    // since these can change the frame.
    QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // An icon takes its own width plus 4 px from the text's room.
    if (!button->icon().isNull())
        room.setWidth(room.width() - button->iconSize().width() - 4);
    // Removes an & not followed by another &: "&Save" becomes "Save" and "Save && Exit" becomes
    // "Save & Exit", matching the shown caption.
    static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
    QString text = button->text();
    text.remove(mnemonic);
    return misfit(button->fontMetrics(), text, room, Qt::AlignVCenter, room);
}

QString tickBoxMisfit(const QAbstractButton *box)
{
    QStyleOptionButton option;
    atRest(option, box);
    option.text = box->text();
    const bool radio = qobject_cast<const QRadioButton *>(box);
    // The indicator's room comes from the radio or check-box contents element, while the clip is
    // the whole button, because nothing draws over the text there.
    const QRect room = box->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                                    &option, box);
    return misfit(box->fontMetrics(), box->text(), room, Qt::AlignVCenter, box->rect());
}

QString lineEditMisfit(const QLineEdit *box)
{
    // An empty box is measured by its placeholder. Password-style echo modes are skipped, since
    // their shown glyphs are not the text.
    const QString text = box->text().isEmpty() ? box->placeholderText() : box->text();
    if (text.isEmpty() || box->echoMode() != QLineEdit::Normal)
        return {};
    QStyleOptionFrame option;
    atRest(option, box);
    option.rect = box->contentsRect();
    // The frame width makes the style's contents rect match a drawn frame; a frameless box has
    // none.
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.state |= QStyle::State_Sunken;
    if (box->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    // The box cuts its text to its contents, also while it is focused and its border may be
    // thicker: at rest and focused, its contents less its text margins, with 2 px beside the text.
    QList<QStyle::State> looks{option.state};
    // The focused look is tried only for a box that can take focus.
    if (box->focusPolicy() != Qt::NoFocus)
        looks << (option.state | QStyle::State_HasFocus);
    for (const QStyle::State look : std::as_const(looks)) {
        option.state = look;
        // The text's clip is the style's contents rect less the box's own text margins.
        const QRect clip = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).marginsRemoved(box->textMargins());
        // The room leaves 2 px on each side. lineBox is the text's bounding height, so a font
        // whose glyphs exceed its nominal height is placed at its real height.
        const QString why = misfit(box->fontMetrics(), text, clip.adjusted(2, 0, -2, 0), box->alignment(), clip,
                                   box->fontMetrics().boundingRect(text).height());
        if (!why.isEmpty())
            return look & QStyle::State_HasFocus ? QStringLiteral("focused, ") + why : why;
    }
    return {};
}

QString listMisfit(const QComboBox *list)
{
    QStyleOptionComboBox option;
    atRest(option, list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    option.currentText = list->currentText();
    option.subControls = QStyle::SC_All;
    // Entries are drawn in the edit field's rect, which the style derives from the editable and
    // frame settings above.
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    // A list that is not typed in shows each of its entries in turn; the longest must fit.
    QStringList entries{list->currentText()};
    if (!list->isEditable())
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
    for (const QString &entry : std::as_const(entries)) {
        // Each entry gets 1 px less on each side of the field and is clipped only by the whole
        // list.
        const QString why = misfit(list->fontMetrics(), entry, field.adjusted(1, 0, -1, 0), Qt::AlignVCenter, list->rect());
        if (!why.isEmpty())
            return QStringLiteral("«%1»: %2").arg(entry, why);
    }
    return {};
}

QString groupTitleMisfit(const QGroupBox *box)
{
    if (box->title().isEmpty())
        return {};
    QStyleOptionGroupBox option;
    atRest(option, box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The style's title rect must lie inside the box; the frame and check box affect where the
    // style puts it.
    if (!box->rect().contains(title))
        return QStringLiteral("title at %1, outside the box").arg(rectText(title));
    return {};
}

// The text a control shows, empty when it shows none.
QString textOf(const QWidget *w)
{
    // A label showing a pixmap shows no text.
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->pixmap().isNull() ? label->text() : QString();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *box = qobject_cast<const QLineEdit *>(w))
        return box->text().isEmpty() ? box->placeholderText() : box->text();
    if (auto *list = qobject_cast<const QComboBox *>(w))
        return list->currentText();
    if (auto *box = qobject_cast<const QGroupBox *>(w))
        return box->title();
    return {};
}

// Why a control's text does not fit it; empty when it does or it shows none.
QString textMisfit(const QWidget *w)
{
    // Each type has its own measure. Only push buttons, check boxes and radio buttons among the
    // button types are checked; tool buttons and others fall through to no problem.
    if (auto *label = qobject_cast<const QLabel *>(w))
        return labelMisfit(label);
    if (auto *button = qobject_cast<const QPushButton *>(w))
        return buttonMisfit(button);
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
        return tickBoxMisfit(static_cast<const QAbstractButton *>(w));
    if (auto *box = qobject_cast<const QLineEdit *>(w))
        return lineEditMisfit(box);
    if (auto *list = qobject_cast<const QComboBox *>(w))
        return listMisfit(list);
    if (auto *box = qobject_cast<const QGroupBox *>(w))
        return groupTitleMisfit(box);
    return {};
}

// The shown controls in area and in the areas among them, each problem line led by the window's
// name.
void check(const QWidget *area, const QString &window, QStringList *problems)
{
    // Only direct child widgets are collected; a widget hidden itself, or under a hidden ancestor,
    // is not visible, and separate windows are skipped.
    QList<const QWidget *> shown;
    for (const QObject *child : area->children())
        if (child->isWidgetType() && static_cast<const QWidget *>(child)->isVisible()
            && !static_cast<const QWidget *>(child)->isWindow())
            shown << static_cast<const QWidget *>(child);
    // Children of the top window are reported as outside "its window"; deeper ones name their
    // container.
    const QString where = area->isWindow() ? QStringLiteral("its window") : nameOf(area, {});
    for (const QWidget *w : std::as_const(shown)) {
        const QString why = textMisfit(w);
        const QString name = nameOf(w, textOf(w));
        if (!why.isEmpty())
            *problems << QStringLiteral("%1/%2: %3").arg(window, name, why);
        // The child's geometry is in the area's coordinates, so it is compared with the area's
        // rect at 0,0.
        if (!area->rect().contains(w->geometry()))
            *problems << QStringLiteral("%1/%2: at %3, outside %4 (%5)")
                             .arg(window, name, rectText(w->geometry()), where, rectText(area->rect()));
        // Containers are entered with the same window name, so problem lines stay grouped by
        // window.
        if (!isControl(w))
            check(w, window, problems);
    }
    // Every pair of siblings is tested, but widgets under different containers are never compared
    // with each other.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            const QWidget *a = shown.at(i), *b = shown.at(j);
            if (!ownRoom(a) || !ownRoom(b) || !a->geometry().intersects(b->geometry()))
                continue;
            *problems << QStringLiteral("%1/%2 at %3 overlaps %4 at %5")
                             .arg(window, nameOf(a, textOf(a)), rectText(a->geometry()), nameOf(b, textOf(b)),
                                  rectText(b->geometry()));
        }
}

} // namespace

void setLayer(QWidget *control, Layer layer)
{
    // Stored as an int, which is what ownRoom compares against.
    control->setProperty(kLayer, int(layer));
}

QStringList geometryProblems(const QWidget *window)
{
    // Lines are led by the top-level window's name, even when a child widget is passed in.
    const QString name = window->window()->objectName();
    // Sizes, fonts and the style's rules are settled only once a window shows.
    if (!window->isVisible())
        return {name + QStringLiteral(": not shown, so not measured")};
    QStringList problems;
    check(window, name, &problems);
    return problems;
}

} // namespace velmar::ScreenKit
