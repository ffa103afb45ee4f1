#pragma once

#include "base/Twips.h"

#include <QFont>
#include <QFrame>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QColor;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace velmar {

// What every screen is built from: its fixed window, panels, buttons and labels placed in
// twips, the caption font, and its opening place with the current skin.
namespace ScreenKit {

// A control's place in twips: left, top, width, height.
struct Place {
    int left = 0, top = 0, width = 0, height = 0;
    constexpr QRect rect() const { return Twips::rect(left, top, width, height); }
};

// Screens open at top 765, left 2340 unless they say otherwise.
inline constexpr QPoint kOpeningPlace{2340, 765};

// A fixed-size window with a title bar, minimise and close boxes, and no maximise box.
inline constexpr Qt::WindowFlags kFixedWindowFlags = Qt::Window | Qt::MSWindowsFixedSizeDialogHint
                                                     | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                     | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Every font a screen sets: a documented family ("B Nazanin", "Arial" …) at the installed face it
// maps to (mappedFont), in points as the screens were drawn (8.25, 21.75 …).
QFont font(const QString &family, qreal points, QFont::Weight weight = QFont::Normal);
// Buttons and panel captions: "B Nazanin", 12 point, bold.
QFont captionFont();

// The font a row of a control table asks for; no family: labels and buttons take the font of what
// holds them, other controls the font Qt gives them.
struct Font {
    const char *family = nullptr;
    qreal points = 0;
    QFont::Weight weight = QFont::Normal;
};
// A label or button left with the font Qt gives it (under a skin, the program's own).
inline constexpr Font kFontQtGives{""};

// What a row of a control table makes.
enum class Kind {
    Panel,    // QFrame, framed, in the caption font, which its buttons and labels take
    Frame,    // QFrame, bare; to place(), a control that takes only its name, place and font
    Group,    // QGroupBox with its caption as title
    Label,    // QLabel; a caption written colon first is turned (captionText)
    Button,   // QPushButton
    LineEdit, // QLineEdit
    List,     // QComboBox
    CheckBox, // QCheckBox
    Option,   // QRadioButton
    TextBox,  // QPlainTextEdit
    Grid,     // QTableView
};

// How a control may lie on its siblings; the geometry check holds any other overlap a fault.
enum class Layer {
    Own,   // in a room of its own
    Over,  // over siblings by design: a panel opened over others (coverWhileShown)
    Under, // under its siblings by design: a picture the others stand on
};

// A row of a screen's control table: what the control is, its documented name (its objectName),
// caption, place in twips (in the panel named `in`, an earlier row of the same table, or else in
// the screen), font, and whether it lies over or under others by design. A screen's fixed
// controls are its table, in tab order.
struct Control {
    Kind kind;
    const char *name;
    QString caption;
    Place at;
    const char *in = nullptr;
    Font font = {};
    Layer layer = Layer::Own;
};

// Makes one row's control in parent. Buttons and labels take the font of what holds them, even
// where a skin is already in force (under a style sheet, Qt no longer hands a parent's font down
// to new children).
QWidget *add(QWidget *parent, const Control &row);
template<typename Widget>
Widget *add(QWidget *parent, const Control &row)
{
    return static_cast<Widget *>(add(parent, row));
}
// Gives a control of a screen's own class what add() gives one of its kind: name, place, font.
template<typename Widget>
Widget *place(Widget *made, const Control &row);
// Makes a table's controls in its order, which is their tab order, each in its panel.
QList<QWidget *> addControls(QWidget *screen, const QList<Control> &rows);

// A line of fields set right to left as their captions' widths allow: each caption, measured in
// the font of what holds it, then its controls at their widths in twips. For a panel whose
// captions decide the places (the keying screen's subject details).
struct FlowField {
    QString caption;
    QList<QPair<QWidget *, int>> controls; // all named after the caption; a list among them is the one it labels
};
void flowRightToLeft(QWidget *parent, int rightTwips, int topTwips, int heightTwips, const QList<FlowField> &fields);

QFrame *panel(QWidget *parent, const char *name, const Place &at);
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const Place &at);
QLabel *label(QWidget *parent, const char *name, const QString &text, const Place &at);

// A multi-line box of Persian text: every line flush right, running right to left.
void rightToLeftText(QPlainTextEdit *box);
// Tab and Shift+Tab leave a box of typed text, as everywhere else; Ctrl+Tab types a tab.
void tabLeavesBox(QPlainTextEdit *box);
// A colour of the text that no skin overrides (a skin styles every box of its kind).
void fixedTextColour(QWidget *box, const QColor &colour);
// A caption written colon first («:نام», as a left-to-right window showed it) with its colon after
// the words, where a right-to-left line shows it at the words' left («نام:»); others as they are.
QString captionText(const QString &caption);
// The words of a caption without its colon, as a screen reader should speak them.
QString spokenCaption(const QString &caption);
// A control named after the caption beside it: the caption becomes its buddy (a screen reader
// announces them together), and the control's accessible name is the caption's words.
void nameAfter(QLabel *caption, QWidget *control);
// Text and background both fixed: a colour chosen in code never meets the other side from a skin.
// Focus shows as a border in the text's colour, which reads on that background as no skin's can.
void fixedColours(QWidget *box, const QColor &text, const QColor &background);

// Moves a screen to its opening place (twips) and applies the skin named in skin/skin.txt.
void placeScreen(QWidget &screen, const QString &programFolder, QPoint twips = kOpeningPlace);

// A panel that opens over other controls: while it shows, those whose middle it covers are no Tab
// stops (the keyboard would stop where nothing shows); once it hides, they are again.
void coverWhileShown(QWidget *panel);
// Focus on the first control of an area that opened over others, in its Tab order, unless it
// holds the focus already: a keyboard or screen-reader user goes on where the area opened, not
// behind it. A mouse user's focus stays where the click left it.
void focusFirstControl(QWidget *area);

// What is wrong with the shown controls' geometry in a window (or an area of one), one readable
// line each: a text wider or higher than the room its control gives it in its own font, under the
// style in force (padding and borders included, at rest); two sibling controls that
// overlap, unless one lies over or under the others by design (its Layer); a control outside what
// holds it. Empty when all is well; a window that is not shown is one problem.
QStringList geometryProblems(const QWidget *window);
// A control's layer, for one that is not made from a table's row.
void setLayer(QWidget *control, Layer layer);

// A side panel of the main window whose controls are made when it is first opened, not with the
// window: a start builds only what it shows. Every other public action of a panel that reaches
// its controls calls build() first, so a caller that saves before the panel was ever opened meets
// no control that is not there.
class LazyPanel : public QFrame
{
    Q_OBJECT
public:
    // Over the window's other controls (coverWhileShown).
    explicit LazyPanel(QWidget *parent);
    // Builds the controls the first time, shows the panel over the others and fills it.
    void open();

protected:
    // Makes the controls, once; later calls do nothing.
    void build();
    virtual void buildContents() = 0;
    // Fills the shown panel, at each opening.
    virtual void opened() {}

private:
    bool m_built = false;
};

// A button of a screen's table and the screen's member function that its click runs.
template<typename Screen>
struct Button {
    const char *name;
    QString caption;
    Place at;
    void (Screen::*clicked)() = nullptr; // none: a button whose screen is not built yet
};

// Builds a screen's buttons from its table, each wired to its handler.
template<typename Screen>
QList<QPushButton *> addButtons(Screen *screen, QWidget *parent, const QList<Button<Screen>> &buttons);

} // namespace ScreenKit

} // namespace velmar

#include <QPushButton>

namespace velmar::ScreenKit {
void placeControl(QWidget *made, const Control &row);
}

template<typename Widget>
Widget *velmar::ScreenKit::place(Widget *made, const Control &row)
{
    placeControl(made, row);
    return made;
}

template<typename Screen>
QList<QPushButton *> velmar::ScreenKit::addButtons(Screen *screen, QWidget *parent, const QList<Button<Screen>> &buttons)
{
    QList<QPushButton *> built;
    for (const Button<Screen> &b : buttons) {
        QPushButton *made = button(parent, b.name, b.caption, b.at);
        if (b.clicked)
            QObject::connect(made, &QPushButton::clicked, screen, b.clicked);
        built << made;
    }
    return built;
}
