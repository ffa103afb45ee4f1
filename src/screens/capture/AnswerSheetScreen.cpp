#include "screens/capture/AnswerSheetScreen.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "core/capture/AnswersRow.h"
#include "core/capture/KeyingTables.h"
#include "core/store/RecordSet.h"
#include "core/subjects/Registration.h"
#include "screens/capture/TestSubjectNotice.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/ScreenKit.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmar {

namespace {

using ScreenKit::Place;

constexpr Place kInstructionPanel{270, 180, 9105, 960};
constexpr Place kGrid{225, 1170, 9195, 4515};
constexpr Place kName{315, 6030, 3495, 465};
constexpr Place kCode{3900, 6030, 855, 465};

// Six columns of ten, numbered down each column.
constexpr int kRowsPerColumn = 10;
constexpr int kColumnStep = 1440, kRowStep = 360, kFirstRowTop = 495;
constexpr int kLabelLeft = 315, kEntryLeft = 720, kStoredLeft = 1215;
constexpr int kEntryWidth = 465, kEntryHeight = kRowStep; // each row's boxes touch the next, clear of them

} // namespace

AnswerSheetScreen::AnswerSheetScreen(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("Frmpas2"));
    setWindowTitle(QStringLiteral("پاسخنامه"));
    setModal(true);
    setFixedSize(Twips::size(9705, 6705));

    using ScreenKit::Kind;
    const QList<QWidget *> instructionControls = ScreenKit::addControls(
        this, {{Kind::Frame, "InstructionPanel", {}, kInstructionPanel},
               {Kind::Label, "SkinLabel1", Messages::answerSheetInstruction(),
                {0, 0, kInstructionPanel.width, kInstructionPanel.height}, "InstructionPanel", {"B Nazanin", 12, QFont::Bold}}});
    auto *instruction = static_cast<QLabel *>(instructionControls.at(1));
    instruction->setWordWrap(true);
    instruction->setAlignment(Qt::AlignCenter);

    buildGrid();

    const QList<QWidget *> subject = ScreenKit::addControls(
        this, {{Kind::LineEdit, "Text10", {}, kName}, {Kind::LineEdit, "Text4", {}, kCode}});
    m_name = static_cast<QLineEdit *>(subject.at(0));
    m_name->setReadOnly(true);
    m_name->setEnabled(false);
    m_name->setFrame(false);
    m_name->setAccessibleName(QStringLiteral("نام آزمودني"));
    m_code = static_cast<QLineEdit *>(subject.at(1));
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setAccessibleName(QStringLiteral("کد آزمودني"));
    m_code->installEventFilter(this);

    const QList<QPushButton *> buttons = ScreenKit::addButtons<AnswerSheetScreen>(
        this, this,
        {{"Command3", QStringLiteral("انتخاب آزمودني"), {4860, 5940, 1530, 555}, &AnswerSheetScreen::chooseSubject},
         {"Command1", QStringLiteral("ذخيره"), {6660, 5940, 1215, 555}, &AnswerSheetScreen::save},
         {"Command2", QStringLiteral("خروج"), {8205, 5940, 1215, 555}, &AnswerSheetScreen::reject}});
    for (QPushButton *button : buttons) {
        button->setFont(ScreenKit::captionFont());
        button->setAutoDefault(false); // Enter belongs to the code box and the grid
    }

    // Opening: the place and skin, then the tables it reads and writes.
    ScreenKit::placeScreen(*this, m_ctx.programFolder);
    m_answers = std::make_unique<RecordSet>(m_ctx.store, Tables::Answer);
}

AnswerSheetScreen::~AnswerSheetScreen() = default;

void AnswerSheetScreen::buildGrid()
{
    using ScreenKit::Kind;
    m_grid = ScreenKit::add<QFrame>(this, {Kind::Frame, "Frame1", {}, kGrid});
    // The grid's own colour; a skin, when one is applied, paints over it.
    m_grid->setAutoFillBackground(true);
    QPalette colours = m_grid->palette();
    colours.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xFF));
    m_grid->setPalette(colours);
    m_grid->hide();

    // Each item: its number, the box it is typed in, and the hidden box of the stored answer.
    for (int item = 1; item <= kItemCount; ++item) {
        const int column = (item - 1) / kRowsPerColumn;
        const int top = kFirstRowTop + ((item - 1) % kRowsPerColumn) * kRowStep;
        const QString index = QString::number(item);
        const QByteArray numberName = "SkinLbl1_" + index.toLatin1(), typedName = "Txt1_" + index.toLatin1(),
                         storedName = "Txt2_" + index.toLatin1();
        const QList<QWidget *> made = ScreenKit::addControls(
            m_grid,
            {{Kind::Label, numberName.constData(), index, {kLabelLeft + column * kColumnStep, top, kEntryLeft - kLabelLeft, kEntryHeight}},
             {Kind::LineEdit, typedName.constData(), {}, {kEntryLeft + column * kColumnStep, top, kEntryWidth, kEntryHeight},
              nullptr, {"MS Sans Serif", 12, QFont::Bold}},
             {Kind::LineEdit, storedName.constData(), {}, {kStoredLeft + column * kColumnStep, top, kEntryWidth, kEntryHeight}}});

        auto *number = static_cast<QLabel *>(made.at(0));
        number->setAlignment(Qt::AlignCenter);

        auto *typed = static_cast<QLineEdit *>(made.at(1));
        typed->setMaxLength(1);
        typed->setAlignment(Qt::AlignCenter);
        number->setBuddy(typed);
        typed->setAccessibleName(QStringLiteral("پاسخ سؤال ") + index);
        // Only the keys of the sheet reach the box: no pasting, dropping or editing menu.
        typed->setContextMenuPolicy(Qt::NoContextMenu);
        typed->setAcceptDrops(false);
        typed->installEventFilter(this);
        m_typed << typed;

        auto *stored = static_cast<QLineEdit *>(made.at(2));
        stored->hide();
        connect(stored, &QLineEdit::textChanged, this, [this, item] { storedChanged(item); });
        m_stored << stored;
    }
}

bool AnswerSheetScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_code) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            chooseSubject();
            return true;
        }
        return false;
    }
    const qsizetype index = m_typed.indexOf(qobject_cast<QLineEdit *>(watched));
    if (index < 0)
        return QDialog::eventFilter(watched, event);
    return entryKey(int(index) + 1, key);
}

// An entry box takes the sheet's keys only: 0 to 5 (Persian digits too) replace its digit,
// Backspace and Delete erase it; Tab, the arrows and Esc move on as usual; any other key beeps.
bool AnswerSheetScreen::entryKey(int item, QKeyEvent *key)
{
    m_mode = Mode::Typing;
    QLineEdit *box = m_typed.at(item - 1);
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
        if (!box->text().isEmpty()) {
            box->clear();
            entryChanged(item);
        }
        return true;
    }
    const QString text = asciiDigits(key->text());
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'5') {
        box->setText(text);
        entryChanged(item);
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Up:
        focusEntry(item - 1);
        return true;
    case Qt::Key_Down:
        focusEntry(item + 1);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Escape:
        return false;
    default:
        break;
    }
    if (!key->text().isEmpty())
        QApplication::beep();
    return true;
}

void AnswerSheetScreen::focusEntry(int item)
{
    if (item < 1 || item > kItemCount)
        return;
    m_typed.at(item - 1)->setFocus();
    m_typed.at(item - 1)->selectAll(); // the next digit replaces what the box holds
}

// Typed to stored: the digit's keyed answer becomes the pending value of the item's field.
void AnswerSheetScreen::entryChanged(int item)
{
    if (m_mode != Mode::Typing)
        return;
    const QString stored = storedForSheetDigit(item, m_typed.at(item - 1)->text());
    m_stored.at(item - 1)->setText(stored);
    m_typed.at(item - 1)->setToolTip(QString());
    m_answers->set(Fields::item(item), stored);
    if (item < kItemCount) {
        focusEntry(item + 1);
        countEntry();
    } else {
        m_typed.at(item - 1)->selectAll(); // the last box keeps the focus, its digit replaceable
    }
}

// Stored to typed: while loading, a stored keyed answer shows as its sheet digit.
void AnswerSheetScreen::storedChanged(int item)
{
    if (m_mode != Mode::Loading)
        return;
    QLineEdit *typed = m_typed.at(item - 1);
    const QString stored = m_stored.at(item - 1)->text();
    const auto digit = sheetDigitForStored(item, stored);
    // A stored text that is no keyed answer shows an empty box; the field keeps it until a
    // digit is typed there.
    typed->setText(digit.value_or(QString()));
    typed->setToolTip(digit ? QString() : QStringLiteral("مقدار ذخيره شده «%1» پاسخ معتبري نيست").arg(stored));
}

void AnswerSheetScreen::countEntry()
{
    if (++m_entries < kEntriesPerCommit)
        return;
    commitAnswers();
    m_entries = 0;
}

bool AnswerSheetScreen::commitAnswers()
{
    if (m_answers->commit()) {
        m_exitRefused = false;
        return true;
    }
    // The entries stay pending on screen, so the next commit tries them again.
    m_ctx.dialogs.message(this, Messages::withDetail(Messages::answersNotCommitted(), m_answers->lastError()),
                          Messages::errorTitle(), Dialogs::Icon::Critical);
    return false;
}

void AnswerSheetScreen::chooseSubject()
{
    m_mode = Mode::Loading;
    const QString code = subjectCode(m_code->text());
    if (code.isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, QStringLiteral("شما بايد ") + QStringLiteral("  مورد نظر را وارد كنيد "));
        return;
    }
    // What was typed for the subject on the grid is written before another is loaded.
    if (!commitAnswers())
        return;
    QString name, error;
    if (!readyOrSaidWhyNot(m_ctx.dialogs, this, prepareTestSubject(m_ctx.store, code, &error, &name), error))
        return;
    m_answers->select(Fields::Code, code);
    if (m_answers->readFailed() || m_answers->atEnd()) {
        m_grid->hide(); // no row to type into
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::readFailed(), m_answers->lastError()),
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    m_entries = 0;
    for (int item = 1; item <= kItemCount; ++item) {
        QLineEdit *stored = m_stored.at(item - 1);
        {
            const QSignalBlocker quiet(stored);
            stored->setText(m_answers->get(Fields::item(item)));
        }
        storedChanged(item); // also when the text is the one the box already held
    }
    m_name->setText(name);
    m_grid->show();
    focusEntry(1);
}

void AnswerSheetScreen::save()
{
    if (subjectCode(m_code->text()).isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(
            this, QStringLiteral("ابتدا کدآزمودني مورد نظر را وارد نموده سپس روي انتخاب آزمودني کليک كنيد"));
        return;
    }
    if (!commitAnswers())
        return;
    m_entries = 0;
    m_ctx.dialogs.autoClosingMessage(this, QStringLiteral("تغييرات با موفقيت ذخيره گرديد"));
}

void AnswerSheetScreen::reject()
{
    if (commitAnswers()) {
        QDialog::reject();
        return;
    }
    // A database that keeps refusing must not hold the clinician here: the second exit after
    // the error leaves, saying what is lost.
    if (m_exitRefused) {
        m_ctx.dialogs.message(this, QStringLiteral("آخرين پاسخ هاي وارد شده ذخيره نشدند."), Messages::errorTitle(),
                              Dialogs::Icon::Warning);
        QDialog::reject();
        return;
    }
    m_exitRefused = true;
}

} // namespace velmar
