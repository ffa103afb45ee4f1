/*
 * Builds and runs the subject registration panel. Its boxes, their labels and three fixed lists
 * are made through build(), and opened() resets them for a new subject, with the clock's date and
 * time and a proposed code. save() copies the lists' choices into hidden text boxes and reads
 * every box into a SubjectDetails. It then checks that against the subjects table and registers
 * it, reporting each refusal and putting focus on the control at fault. On a shared store, a code
 * refused as taken is replaced by the next free one: at once for a proposal, after asking for a
 * typed code. Change notices from other workstations renew a proposal that another station has
 * just registered.
 */
#include "screens/subjects/RegistrationPanel.h"

#include "base/Clock.h"
#include "base/ClockTexts.h"
#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "core/store/ChangeNotices.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "core/subjects/Registration.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/DigitKeyFilter.h"
#include "screens/kit/ScreenKit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <type_traits>

namespace velmar {

namespace {

// Height of every box and label, in the same units as the placements below.
constexpr int kBoxHeight = 375;
// Space between a box's right edge and its label: the code box at left 5295, width 720, gets its
// label at 5295 + 720 + 45 = 6060.
constexpr int kLabelGap = 45;

// A box and its label, which stands to its right.
struct Placed {
    // Object name of the box; its label is named after it, with "Label" in front.
    const char *name;
    int left, top, width;
    QString label;
    int labelWidth;
};

// The label is named "Label" plus the box's name, as tall as the box, and is the box's buddy, so
// its mnemonic moves focus to the box.
QLabel *labelBeside(QWidget *parent, QWidget *box, const Placed &at)
{
    // In the font Qt gives it, as the boxes have theirs: under a skin the program's own.
    const QByteArray name = "Label" + QByteArray(at.name);
    auto *label = ScreenKit::add<QLabel>(parent, {ScreenKit::Kind::Label, name.constData(), at.label,
                                                  {at.left + at.width + kLabelGap, at.top, at.labelWidth, kBoxHeight},
                                                  nullptr, ScreenKit::kFontQtGives});
    label->setBuddy(box);
    // Next to its own box, which stands to its left.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A QComboBox is placed as a list control and any other box as a line edit, at the given spot,
// with its label beside it.
template<typename Box>
Box *placed(QWidget *parent, const Placed &at)
{
    constexpr ScreenKit::Kind kind = std::is_same_v<Box, QComboBox> ? ScreenKit::Kind::List : ScreenKit::Kind::LineEdit;
    auto *box = ScreenKit::add<Box>(parent, {kind, at.name, {}, {at.left, at.top, at.width, kBoxHeight}});
    labelBeside(parent, box, at);
    return box;
}

// An unplaced, hidden line edit that holds one list's current text; details() reads the choices
// from these rather than from the lists.
QLineEdit *hiddenBoundBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->hide();
    return box;
}

// A list of fixed entries that cannot be typed into; marital status, sex and group are each made
// this way.
QComboBox *fixedList(QWidget *parent, const Placed &at, const QStringList &entries, const QString &toolTip)
{
    auto *list = placed<QComboBox>(parent, at);
    list->setEditable(false);
    list->addItems(entries);
    list->setCurrentIndex(-1); // nothing chosen until the user chooses
    list->setToolTip(toolTip);
    return list;
}

// The panel's rectangle on the main window, set at construction and again each time the panel
// opens.
constexpr ScreenKit::Place kPanel{900, 780, 7350, 2895};

} // namespace

// Only places and hides the panel; its controls are made by buildContents(), which is not run
// here.
RegistrationPanel::RegistrationPanel(AppContext &context, QWidget *mainWindow)
    : LazyPanel(mainWindow)
    , m_ctx(context)
{
    ScreenKit::place(this, {ScreenKit::Kind::Panel, "Frame10", {}, kPanel});
    hide();
}

void RegistrationPanel::buildContents()
{
    // The subjects table, read both by the code proposal and by the registration check.
    m_lookup = std::make_unique<RecordSet>(m_ctx.store, Tables::IDE);
    m_code = placed<QLineEdit>(this, {"Text11", 5295, 300, 720, QStringLiteral(":کدآزمودني"), 1230});
    m_firstName = placed<QLineEdit>(this, {"Text6", 3180, 300, 1100, QStringLiteral(" :نام"), 900});
    m_lastName = placed<QLineEdit>(this, {"Text4", 120, 300, 1800, QStringLiteral(" :نام خانوادگي"), 1170});
    m_age = placed<QLineEdit>(this, {"Text5", 6030, 840, 500, QStringLiteral(":سن"), 700});
    m_marital = fixedList(this, {"Combo1", 4545, 855, 900, QStringLiteral(" :تاهل"), 540},
                          Registration::maritalStatusTexts(), Messages::chooseMaritalStatus());
    m_date = placed<QLineEdit>(this, {"Text8", 2400, 840, 1300, QStringLiteral(" :تاريخ"), 760});
    m_time = placed<QLineEdit>(this, {"Text9", 120, 840, 1300, QStringLiteral(":ساعت"), 900});
    m_sex = fixedList(this, {"Combo2", 5505, 1380, 900, QStringLiteral(" :جنس"), 800}, Registration::sexTexts(),
                      Messages::chooseSex());
    m_group = fixedList(this, {"Combo3", 3885, 1380, 800, QStringLiteral(" :گروه"), 720}, Registration::groupTexts(),
                        QStringLiteral("گروه براي دسته بندي خودتان مي باشد و در نتيجه تست تاثيري ندارد"));
    m_education = placed<QLineEdit>(this, {"Text7", 120, 1320, 2500, QStringLiteral(":تحصيلات"), 1100});
    m_maritalText = hiddenBoundBox(this, "Text15");
    m_sexText = hiddenBoundBox(this, "Text16");
    m_groupText = hiddenBoundBox(this, "Text17");

    // The time is filled from the clock on opening and is not typed.
    m_time->setReadOnly(true);
    m_code->setMaxLength(Registration::kCodeChars);
    for (QLineEdit *text : {m_firstName, m_lastName, m_education})
        text->setMaxLength(Registration::kTextChars);
    // Age takes at most two digits; the validator refuses any other character, and details()
    // passes the text through asciiDigits.
    m_age->setMaxLength(2);
    m_age->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_age));
    (new DigitKeyFilter(m_ctx.dialogs, this))->watch(m_age);
    // Any change of a list refreshes all three hidden boxes, so they follow the lists' current
    // texts.
    for (QComboBox *list : {m_marital, m_sex, m_group})
        connect(list, &QComboBox::currentTextChanged, this, &RegistrationPanel::copyChoicesToBoundBoxes);

    m_codeNote = ScreenKit::label(this, "LblCodeNote", QString(), {120, 1770, 7110, 315});
    m_codeNote->setAlignment(Qt::AlignCenter);
    // Other workstations register too: a proposal they take is made anew while the panel is open.
    connect(new ChangeNotices(m_ctx.store, this), &ChangeNotices::changed, this, &RegistrationPanel::registeredElsewhere);

    ScreenKit::addButtons<RegistrationPanel>(this, this,
                                             {{"Command8", QStringLiteral("ذخيره"), {3780, 2100, 1300, 495}, &RegistrationPanel::save},
                                              {"Command10", QStringLiteral("انصراف"), {2280, 2100, 1300, 495}, &RegistrationPanel::cancel}});
}

RegistrationPanel::~RegistrationPanel() = default;

void RegistrationPanel::opened()
{
    setGeometry(kPanel.rect());
    // A new, empty subject; the three lists keep the previous registration's choices.
    for (QLineEdit *box : {m_code, m_firstName, m_lastName, m_age, m_date, m_education})
        box->clear();
    // Date and time come from one reading of the clock, so the two agree.
    const QDateTime now = m_ctx.clock.now();
    m_time->setText(registrationTimeText(now.time()));
    m_date->setText(PersianDate(now.date(), 0));
    m_firstName->setFocus();
    m_codeNote->clear();
    // The proposal is kept in m_proposed, which change notices and a taken-code refusal compare
    // against.
    ProposeNextCode();
}

void RegistrationPanel::ProposeNextCode()
{
    // build() first, so that m_lookup exists even when this runs before the contents were made.
    build();
    m_proposed = velmar::ProposeNextCode(*m_lookup);
    m_code->setText(m_proposed);
}

QString RegistrationPanel::proposedCodeTaken(const QString &taken, const QString &proposal)
{
    // Both codes are shown in Persian digits.
    return QStringLiteral("کد %1 را همکار ديگري ثبت کرد؛ کد %2 پيشنهاد شد").arg(persianDigits(taken), persianDigits(proposal));
}

void RegistrationPanel::registeredElsewhere(const QString &table, const QString &code)
{
    // Acts only on a subjects-table change while the panel shows, only when the code box still
    // holds the proposal unchanged, and only when the changed code is that proposal, compared
    // without case; a code the user typed is left alone.
    if (table != Tables::IDE || !isVisible() || m_proposed.isEmpty() || subjectCode(m_code->text()) != m_proposed
        || code.compare(m_proposed, Qt::CaseInsensitive) != 0)
        return;
    const QString taken = m_proposed;
    ProposeNextCode();
    m_codeNote->setText(proposedCodeTaken(taken, m_proposed));
}

bool RegistrationPanel::offerAnotherCode(const QString &taken)
{
    // On a store that is not shared no other station takes codes, and false lets save() show the
    // refusal itself.
    if (!m_ctx.store.isShared())
        return false;
    const QString next = velmar::ProposeNextCode(*m_lookup);
    if (next.isEmpty())
        return false; // unreadable: the refusal is said as it is
    // A refused proposal is replaced without asking, since the user only accepted what the panel
    // offered.
    if (taken == m_proposed) {
        m_proposed = next;
        m_code->setText(next);
        m_ctx.dialogs.message(window(), proposedCodeTaken(taken, next), Messages::noticeTitle(), Dialogs::Icon::Information);
        return true;
    }
    // A code the user typed is theirs: replaced only when they say so.
    const QString question = QStringLiteral("کد %1 را فرد ديگري دارد. کد آزاد بعدي، %2، به جاي آن ثبت شود؟")
                                 .arg(persianDigits(taken), persianDigits(next));
    if (m_ctx.dialogs.message(window(), question, Messages::noticeTitle(), Dialogs::Icon::Question,
                              Dialogs::Buttons::YesNoSafe)
        != Dialogs::Answer::Yes) {
        // On No the typed code stays and gets the focus, and true keeps save() from showing the
        // refusal as well.
        m_code->setFocus();
        return true;
    }
    m_proposed = next;
    m_code->setText(next);
    save(); // taken again meanwhile, it is a proposal now: proposed anew and told
    return true;
}

void RegistrationPanel::copyChoicesToBoundBoxes()
{
    m_maritalText->setText(m_marital->currentText());
    m_sexText->setText(m_sex->currentText());
    m_groupText->setText(m_group->currentText());
}

// Sex, marital status and group are read from the hidden boxes, which save() has just filled from
// the lists.
SubjectDetails RegistrationPanel::details() const
{
    return {subjectCode(m_code->text()), m_firstName->text(),   m_lastName->text(),  m_sexText->text(),
            asciiDigits(m_age->text()),  m_maritalText->text(), m_education->text(), m_groupText->text(),
            m_date->text(),              m_time->text()};
}

QWidget *RegistrationPanel::controlFor(RegistrationField field) const
{
    switch (field) {
    case RegistrationField::Code: return m_code;
    case RegistrationField::FirstName: return m_firstName;
    case RegistrationField::LastName: return m_lastName;
    case RegistrationField::Sex: return m_sex;
    case RegistrationField::Age: return m_age;
    case RegistrationField::MaritalStatus: return m_marital;
    case RegistrationField::Group: return m_group;
    case RegistrationField::Education: return m_education;
    case RegistrationField::Date: return m_date;
    // A taken code has no control of its own, so callers move no focus for it.
    case RegistrationField::TakenCode: return nullptr;
    }
    return nullptr;
}

void RegistrationPanel::save()
{
    build();
    // The hidden boxes are filled again here, even if no list signal fired since the panel opened.
    copyChoicesToBoundBoxes();
    const SubjectDetails subject = details();
    if (const auto problem = checkRegistration(subject, *m_lookup)) {
        // When offerAnotherCode deals with a taken code, by a new proposal or by the user's
        // answer, nothing further is shown.
        if (problem->field == RegistrationField::TakenCode && offerAnotherCode(subject.code))
            return;
        m_ctx.dialogs.autoClosingMessage(window(), problem->message);
        if (QWidget *control = controlFor(problem->field))
            control->setFocus();
        return;
    }
    // The table is read again after a passed check, so a proposal made after a refusal below
    // counts the rows as they are now.
    m_lookup->refresh();

    const RegistrationResult result = registerSubject(m_ctx.store, subject);
    if (result.problem) {
        // Taken by another copy of the program since the check: refused as the check refuses.
        if (result.problem->field == RegistrationField::TakenCode && offerAnotherCode(subject.code))
            return;
        m_ctx.dialogs.autoClosingMessage(window(), result.problem->message);
        if (QWidget *control = controlFor(result.problem->field))
            control->setFocus();
        return;
    }
    if (result.status == RegistrationResult::Status::Unconfirmed) {
        // Perhaps written: the panel stays open, and saving again meets the code if it is taken.
        m_ctx.dialogs.message(window(), Messages::withDetail(Messages::registrationUnconfirmed(result.code), result.error),
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    if (!result.stored()) {
        // Nothing was written; the panel stays open with everything typed, to try again.
        m_ctx.dialogs.message(window(),
                              Messages::registrationNotSaved()
                                  + QStringLiteral(" اطلاعات وارد شده باقي مانده است؛ دوباره ذخيره کنيد.\n") + result.error,
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    // registered is emitted for every stored subject, before any warning about what the database
    // also reported.
    Q_EMIT registered();
    if (!result.error.isEmpty()) {
        // Registered (the panel closes), and what the database reported is said.
        m_ctx.dialogs.message(window(), Messages::withDetail(Messages::registrationStoredBut(result.code), result.error),
                              Messages::noticeTitle(), Dialogs::Icon::Warning);
        return;
    }
    m_ctx.dialogs.autoClosingMessage(window(), Messages::saved());
}

void RegistrationPanel::cancel()
{
    Q_EMIT cancelled();
}

} // namespace velmar
