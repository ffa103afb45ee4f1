#include "screens/capture/TestScreen.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "core/capture/KeyingTables.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"
#include "core/subjects/Registration.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/DigitKeyFilter.h"
#include "screens/kit/ScreenKit.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace velmar {

namespace {

QString optionCaption(int option)
{
    static const QStringList captions = Messages::answerWords();
    return captions.at(option - 1);
}

const QString kInstructions = QStringLiteral(
    "اين پرسشنامه 60 جمله دارد. هر جمله را با دقت بخوانيد و پاسخي را انتخاب کنيد که بهتر از همه "
    "افکار يا احساسات خود شما را نشان مي دهد. اگر با جمله کاملاً مخالفيد «کاملاً مخالف»، اگر مخالفيد "
    "«مخالف»، اگر نظري نداريد يا نمي توانيد تصميم بگيريد «خنثي»، اگر موافقيد «موافقم» و اگر کاملاً "
    "موافقيد «کاملاً موافقم» را انتخاب کنيد. پاسخ درست يا غلط وجود ندارد؛ پس پاسخي را انتخاب کنيد "
    "که آنچه را واقعاً احساس مي کنيد نشان دهد.");

// The whole option, caption included, takes the click (the styled right-to-left radio button
// would otherwise answer on its circle only).
class OptionButton : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    // Up and Down choose the option they reach, through the click a mouse makes: the group moves
    // the focus alone while no option is chosen. At the first or last option, it is the one chosen.
    void keyPressEvent(QKeyEvent *event) override
    {
        QRadioButton::keyPressEvent(event);
        if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
            return;
        auto *reached = qobject_cast<QAbstractButton *>(window()->focusWidget());
        if (reached && group() && group()->buttons().contains(reached) && !reached->isChecked()) {
            reached->click();
            event->accept();
        }
    }
};

using ScreenKit::Control;
using ScreenKit::Kind;
using ScreenKit::Place;

QLabel *label(QWidget *parent, const char *name, const QString &text, const Place &at)
{
    QLabel *made = ScreenKit::label(parent, name, text, at);
    made->setWordWrap(true);
    return made;
}

// The opening view: title, instructions, the answers' legend and the start button.
const QList<Control> &openingView()
{
    static const QList<Control> rows = {
        // The title ends where the instructions begin.
        {Kind::Label, "SkinLabel3", QStringLiteral("ZEP-پرسشنامه 60"), {1200, 600, 7635, 1395}, nullptr, {"B Nazanin", 28, QFont::Bold}},
        {Kind::Label, "SkinLabel4", kInstructions, {600, 2000, 9075, 4395}, nullptr, {"B Nazanin", 14}},
        {Kind::Label, "SkinLabel6", QStringLiteral(" کاملاً مخالفم  --- مخالفم  ---  نظري ندارم ---   موافقم ---  کاملاً موافقم "),
         {600, 6540, 9075, 555}},
        {Kind::Button, "Command1", QStringLiteral("شروع"), {5040, 7980, 975, 555}},
    };
    return rows;
}

// The test view: the item, its number, the five options (made apart: they are OptionButtons),
// the way back and on, save and leave.
const QList<Control> &testView()
{
    static const QList<Control> rows = {
        // The item ends where its options' frame begins.
        {Kind::Label, "SkinLbl5", {}, {480, 3360, 8535, 1200}, nullptr, {"B Nazanin", 16, QFont::Bold}},
        {Kind::LineEdit, "Text6", {}, {9120, 3420, 615, 495}},
        {Kind::LineEdit, "Text12", {}, {}}, // the chosen option's value, never shown
        {Kind::Group, "Frame2", {}, {3960, 4560, 2115, 2955}},
    };
    return rows;
}
const QList<Control> &testButtons()
{
    static const QList<Control> rows = {
        {Kind::Button, "CmdBack", QStringLiteral("قبلي"), {2100, 5700, 1455, 975}},
        {Kind::Button, "CmdNext", QStringLiteral("بعدي"), {6480, 5700, 1455, 975}},
        {Kind::Button, "Command5", QStringLiteral("ذخيره و خروج"), {5040, 7980, 1575, 555}},
    };
    return rows;
}
Control optionRow(int option)
{
    static const QByteArray names[] = {"Option1", "Option2", "Option3", "Option4", "Option5"};
    return {Kind::Option, names[option - 1].constData(), optionCaption(option), {120, 300 + (option - 1) * 510, 1875, 450}};
}

} // namespace

TestScreen::TestScreen(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("FrmTest"));
    setWindowTitle(caption());
    setModal(true);
    setFixedSize(Twips::size(10395, 8685));
    setFont(ScreenKit::font(QStringLiteral("B Nazanin"), 12));

    buildOpeningView();
    buildTestView();
    buildDetailsPanel();

    // Opening: the place and skin, then the tables it reads and writes.
    ScreenKit::placeScreen(*this, m_ctx.programFolder);
    m_answers = std::make_unique<RecordSet>(m_ctx.store, Tables::Answer);
    m_subjects = std::make_unique<RecordSet>(m_ctx.store, Tables::IDE);
    m_items = std::make_unique<RecordSet>(m_ctx.store, Tables::QU);
    resetToOpeningView();
}

TestScreen::~TestScreen() = default;

void TestScreen::buildOpeningView()
{
    const QList<QWidget *> made = ScreenKit::addControls(this, openingView());
    m_title = static_cast<QLabel *>(made.at(0));
    m_instructions = static_cast<QLabel *>(made.at(1));
    m_legend = static_cast<QLabel *>(made.at(2));
    m_start = static_cast<QPushButton *>(made.at(3));
    for (QLabel *text : {m_title, m_instructions, m_legend})
        text->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    m_instructions->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_instructions->setMargin(12); // room for the last glyph of a wrapped Persian line
    m_legend->setAlignment(Qt::AlignCenter);
    connect(m_start, &QPushButton::clicked, this, &TestScreen::start);
}

void TestScreen::buildTestView()
{
    const QList<QWidget *> made = ScreenKit::addControls(this, testView());
    m_question = static_cast<QLabel *>(made.at(0));
    m_question->setWordWrap(true);
    m_question->setAlignment(Qt::AlignCenter);

    m_counter = static_cast<QLineEdit *>(made.at(1));
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setAccessibleName(QStringLiteral("شماره سؤال"));
    auto *digitsOnly = new DigitKeyFilter(m_ctx.dialogs, this);
    digitsOnly->watch(m_counter);
    connect(m_counter, &QLineEdit::textChanged, this, &TestScreen::counterChanged);

    m_value = static_cast<QLineEdit *>(made.at(2));
    m_value->setMaxLength(1);
    m_value->hide();

    m_options = static_cast<QGroupBox *>(made.at(3));
    m_optionGroup = new QButtonGroup(this);
    for (int option = 1; option <= 5; ++option) {
        const Control row = optionRow(option);
        m_optionGroup->addButton(ScreenKit::place(new OptionButton(row.caption, m_options), row), option);
    }
    connect(m_optionGroup, &QButtonGroup::idClicked, this, &TestScreen::StoreChosenOption);

    const QList<QWidget *> buttons = ScreenKit::addControls(this, testButtons());
    m_back = static_cast<QPushButton *>(buttons.at(0));
    m_next = static_cast<QPushButton *>(buttons.at(1));
    m_saveExit = static_cast<QPushButton *>(buttons.at(2));
    m_next->setDefault(true);
    connect(m_back, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(+1); });
    connect(m_saveExit, &QPushButton::clicked, this, &TestScreen::saveAndExit);
}

void TestScreen::buildDetailsPanel()
{
    // Framed, in the screen's font (not a panel's caption font).
    auto *details = ScreenKit::add<QFrame>(this, {Kind::Frame, "Frame1", {}, {420, 480, 9495, 2115}});
    details->setFrameShape(QFrame::StyledPanel);
    m_details = details;

    // Three columns of box and label, right to left; the label stands to the right of its box.
    const struct {
        const char *name;
        QString field;
        QString label;
        int column, row;
    } fields[] = {
        {"Text1", Fields::Code, QStringLiteral(":کدآزمودني"), 0, 0},
        {"Text3", Fields::FName, QStringLiteral(" :نام"), 1, 0},
        {"Text4", Fields::LName, QStringLiteral(" :نام خانوادگي"), 2, 0},
        {"Combo2", Fields::Jens, QStringLiteral(" :جنس"), 0, 1},
        {"Text5", Fields::Sen, QStringLiteral(" :سن"), 1, 1},
        {"Combo1", Fields::Taahol, QStringLiteral(" :وضعيت تاهل"), 2, 1},
        {"Text7", Fields::Tahsil, QStringLiteral(" :ميزان تحصيلات"), 0, 2},
        {"Text8", Fields::Date, QStringLiteral(" :تاريخ"), 1, 2},
        {"Text9", Fields::Time, QStringLiteral(" :ساعت"), 2, 2},
    };
    // Each column is a label and its box with a 45-twip gap: three fit inside the frame.
    constexpr int kColumnRight[] = {9405, 6285, 3165};
    constexpr int kBoxWidth = 1650, kLabelWidth = 1380, kRowTop = 150, kRowStep = 510, kHeight = 405;
    auto *digitsOnly = new DigitKeyFilter(m_ctx.dialogs, this);
    for (const auto &f : fields) {
        const int labelLeft = kColumnRight[f.column] - kLabelWidth;
        const int boxLeft = labelLeft - 45 - kBoxWidth;
        const int top = kRowTop + f.row * kRowStep;
        const QString &field = f.field;
        QWidget *box = nullptr;
        if (field == Fields::Jens || field == Fields::Taahol) {
            auto *list = new QComboBox(m_details);
            list->setEditable(false);
            if (field == Fields::Jens) {
                list->addItems(Registration::sexTexts());
                list->setToolTip(Messages::chooseSex());
                m_sex = list;
            } else {
                list->addItems(Registration::maritalStatusTexts());
                list->setToolTip(Messages::chooseMaritalStatus());
                m_marital = list;
            }
            // A choice writes the field at once.
            connect(list, &QComboBox::activated, this, [this, list, field] {
                m_subjects->set(field, list->currentText());
            });
            box = list;
        } else {
            auto *edit = new QLineEdit(m_details);
            connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) {
                m_subjects->set(field, text);
            });
            if (field == Fields::Code)
                edit->setReadOnly(true);
            if (field == Fields::Sen) {
                edit->setMaxLength(3);
                digitsOnly->watch(edit);
            }
            box = edit;
        }
        const Kind kind = qobject_cast<QComboBox *>(box) ? Kind::List : Kind::LineEdit;
        ScreenKit::place(box, {kind, f.name, {}, {boxLeft, top, kBoxWidth, kHeight}});
        const QByteArray captionName = "Label" + QByteArray(f.name);
        auto *caption = label(m_details, captionName.constData(), f.label, {labelLeft, top, kLabelWidth, kHeight});
        caption->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        ScreenKit::nameAfter(caption, box);
        m_boundBoxes.append({box, field});
    }
    QPushButton *saveDetails = ScreenKit::button(m_details, "Command8", QStringLiteral("ذخيره تغييرات"),
                                                 {120, kRowTop + 3 * kRowStep - 60, 1650, 420});
    connect(saveDetails, &QPushButton::clicked, this, &TestScreen::commitDetails);
}

void TestScreen::prepareFor(const QString &code)
{
    // The code reaches the screen only through its own two record sets.
    m_answers->refresh();
    m_subjects->refresh();
    m_subjects->select(Fields::Code, code);
    m_answers->select(Fields::Code, code);
    m_details->hide();
    m_title->show();
}

void TestScreen::runFor(const QString &code)
{
    prepareFor(code);
    exec();
    resetToOpeningView();
}

void TestScreen::resetToOpeningView()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_title, m_instructions, m_legend, m_start})
        w->show();
    for (QWidget *w : std::initializer_list<QWidget *>{m_details, m_next, m_back, m_value, m_question,
                                                       m_counter, m_options, m_saveExit})
        w->hide();
    setCounter(QStringLiteral("0"));
}

void TestScreen::loadDetails()
{
    for (const auto &[box, field] : m_boundBoxes) {
        const QString text = m_subjects->get(field);
        if (auto *list = qobject_cast<QComboBox *>(box))
            list->setCurrentIndex(list->findText(text));
        else
            static_cast<QLineEdit *>(box)->setText(text);
    }
}

void TestScreen::start()
{
    m_question->setGeometry(testView().first().at.rect());
    m_question->show();
    for (QWidget *w : std::initializer_list<QWidget *>{m_title, m_instructions, m_legend})
        w->hide();
    loadDetails();
    for (QWidget *w : std::initializer_list<QWidget *>{m_details, m_options, m_counter, m_next, m_back})
        w->show();
    m_start->hide();
    m_saveExit->show();
    setCounter(QStringLiteral("0"));
    setCounter(QStringLiteral("1"));
    focusOptions();
}

void TestScreen::focusOptions()
{
    QAbstractButton *option = m_optionGroup->checkedButton();
    if (!option)
        option = m_optionGroup->button(1);
    // Focus enters anew even where it already was, so that the new question is spoken.
    if (option->hasFocus())
        option->clearFocus();
    option->setFocus(Qt::OtherFocusReason);
}

void TestScreen::setCounter(const QString &text)
{
    m_counter->setText(text); // the rule runs when the text changes
}

void TestScreen::counterChanged(const QString &text)
{
    if (text.isEmpty()) {
        m_question->clear();
        setCounter(QStringLiteral("1"));
        return;
    }
    const double n = leadingNumber(text);
    if (n < 0) {
        m_ctx.dialogs.autoClosingMessage(this, QStringLiteral("شروع"));
        setCounter(QStringLiteral("1"));
    } else if (n == 0) {
        // Resting: the item on screen stays as it is.
    } else if (n > kItemCount) {
        commitAnswers();
        m_ctx.dialogs.autoClosingMessage(this, QStringLiteral("پايان"));
        setCounter(QString::number(kItemCount));
    } else {
        showItem(int(n));
    }
}

void TestScreen::showItem(int item)
{
    m_item = item;
    const QString number = QString::number(item);
    m_items->select(Fields::ID, number);
    // An item without a text row shows an empty question.
    m_question->setText(m_items->count() > 0 ? m_items->get(Fields::QUS) : QString());
    m_value->setText(m_answers->get(number));
    m_options->setTitle(number);
    // A screen reader speaks the group's name as focus enters it: the item and its question.
    m_options->setAccessibleName(QStringLiteral("سؤال %1: %2").arg(number, m_question->text()));
    ShowStoredAnswer();
}

void TestScreen::ShowStoredAnswer()
{
    const QString stored = m_answers->get(Fields::item(m_item));
    if (stored.isEmpty()) {
        m_optionGroup->setExclusive(false);
        for (QAbstractButton *option : m_optionGroup->buttons())
            option->setChecked(false);
        m_optionGroup->setExclusive(true);
        return;
    }
    const auto keyed = Keying::storedKeyedAnswer(stored);
    const auto choice = keyed ? Keying::choiceFor(m_item, *keyed) : std::nullopt;
    if (choice) // any other stored value leaves the options as they were
        m_optionGroup->button(*choice)->setChecked(true);
}

void TestScreen::StoreChosenOption(int option)
{
    const auto keyed = Keying::keyedAnswer(m_item, option);
    if (!keyed)
        return;
    m_value->setText(QString::number(*keyed));
    m_answers->set(Fields::item(m_item), m_value->text());
}

void TestScreen::step(int delta)
{
    if (!commitAnswers())
        return;
    setCounter(numberText(leadingNumber(m_counter->text()) + delta));
    focusOptions();
}

bool TestScreen::commitAnswers()
{
    if (m_answers->commit())
        return true;
    // The answers stay pending on screen, so the next Next, Back or save tries again.
    m_ctx.dialogs.message(this,
                          Messages::withDetail(Messages::answersNotCommitted(), m_answers->lastError()),
                          Messages::errorTitle(), Dialogs::Icon::Critical);
    return false;
}

bool TestScreen::commitDetails()
{
    if (m_subjects->commit())
        return true;
    m_ctx.dialogs.message(this,
                          Messages::withDetail(QStringLiteral("تغييرات مشخصات آزمودني ذخيره نشد."), m_subjects->lastError()),
                          Messages::errorTitle(), Dialogs::Icon::Critical);
    return false;
}

bool TestScreen::commitAll()
{
    const bool answersSaved = commitAnswers();
    const bool detailsSaved = commitDetails();
    return answersSaved && detailsSaved;
}

void TestScreen::saveAndExit()
{
    // What could not be written stays on screen rather than being thrown away with it.
    if (commitAll())
        accept();
}

void TestScreen::keyPressEvent(QKeyEvent *event)
{
    // Esc is the save-and-exit button.
    if (event->key() == Qt::Key_Escape && m_saveExit->isVisible()) {
        m_saveExit->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TestScreen::closeEvent(QCloseEvent *event)
{
    // The close box saves as save-and-exit does: the last answer and the details typed are kept.
    if (commitAll())
        event->accept();
    else
        event->ignore();
}

} // namespace velmar
