/*
 * Builds four side panels of the main window: settings with the logo and a column of buttons that
 * emit requests, clinic details, the question editor, and the theme chooser. Each is placed at
 * fixed coordinates in twips and stays hidden until opened. The lazy panels build their controls
 * on first open and read their data again in opened(). Writes go through the settings store, a
 * record set or the skin files, and every failed write ends in the same error dialog with the
 * store's detail.
 */
#include "screens/settings/SettingsPanels.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "base/PanelNames.h"
#include "core/settings/ClinicDetails.h"
#include "core/settings/QuestionNumber.h"
#include "core/settings/SkinFiles.h"
#include "core/store/RecordSet.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/DigitKeyFilter.h"
#include "screens/kit/ScreenKit.h"
#include "screens/settings/LogoPreview.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velmar {

namespace {

using ScreenKit::Control;
using ScreenKit::Kind;

// A side panel, hidden until the main window opens it.
void placePanel(QFrame *frame, const char *name, const ScreenKit::Place &at)
{
    ScreenKit::place(frame, {Kind::Panel, name, {}, at});
    frame->hide();
}

// The one failed-write report for all panels: what names the lost change, error is the store's
// detail.
void reportFailedWrite(AppContext &ctx, QWidget *owner, const QString &what, const QString &error)
{
    ctx.dialogs.message(owner, Messages::withDetail(what, error), Messages::errorTitle(), Dialogs::Icon::Critical);
}

} // namespace

// ---- settings panel ---------------------------------------------------------------------------

SettingsPanel::SettingsPanel(AppContext &context, QWidget *mainWindow)
    : QFrame(mainWindow)
    , m_ctx(context)
    , m_settings(context.store)
{
    placePanel(this, "Frame8", {3105, 4320, 5160, 3915});
    ScreenKit::coverWhileShown(this);
    // The preview sits in the panel's left part; the button column starts at 3150.
    m_preview = ScreenKit::place(new LogoPreview(this), {Kind::Frame, "Picture2", {}, {210, 195, 2745, 2265}});
    const QList<QWidget *> logoControls = ScreenKit::addControls(
        this, {{Kind::Label, "Label2", QStringLiteral("وضعيت نمايش آرم را مشخص نمائيد"), {120, 2550, 2925, 375}},
               {Kind::CheckBox, "Check1", captionFor(false), {120, 2985, 2925, 375}}});
    m_logoSwitch = static_cast<QCheckBox *>(logoControls.at(1));
    // Only a user's toggle saves, because showLogoFlag blocks this signal while it sets the box.
    connect(m_logoSwitch, &QCheckBox::toggled, this, &SettingsPanel::logoSwitched);

    // One column of seven alike, close last, clear of the panel's border.
    const QList<ScreenKit::Button<SettingsPanel>> buttons = {
        {"Command68", QStringLiteral("تغيير تم برنامه"), {3150, 150, 1860, 450}, &SettingsPanel::themeRequested},
        {"Command67", QStringLiteral("مشخصات کلينيک"), {3150, 675, 1860, 450}, &SettingsPanel::clinicDetailsRequested},
        {"Cmndedit", QStringLiteral(" ويرايش سوالات"), {3150, 1200, 1860, 450}, &SettingsPanel::questionsRequested},
        {"Command65", QStringLiteral("انتخاب آرم کلينيک"), {3150, 1725, 1860, 450}, &SettingsPanel::chooseLogo},
        {"CmdAmar", QStringLiteral("آمار و هنجار مرکز"), {3150, 2250, 1860, 450}, &SettingsPanel::clinicStatisticsRequested},
        {"CmdShared", QStringLiteral("پايگاه داده مشترک"), {3150, 2775, 1860, 450}, &SettingsPanel::sharedDatabaseRequested},
        {"Command69", QStringLiteral("خروج"), {3150, 3300, 1860, 450}, &SettingsPanel::closeRequested},
    };
    // Each button is connected to its member; most of them are signals that pass the request on.
    const QList<QPushButton *> made = ScreenKit::addButtons(this, this, buttons);
    // Read as the panel reads: its column of buttons on the right first, then the logo's box.
    setTabOrder(made.last(), m_logoSwitch);
}

QString SettingsPanel::captionFor(bool printLogo)
{
    return printLogo ? QStringLiteral("آرم را نمايش دهد") : QStringLiteral("آرم را نمايش ندهد");
}

void SettingsPanel::open()
{
    show();
    raise();
    ScreenKit::focusFirstControl(this);
}

// Only a request is recorded while hidden; showEvent does the reading on the next show.
void SettingsPanel::loadLogo()
{
    // Reading a picture loads Qt's image plug-ins: not worth a start when the panel stays closed.
    m_logoWanted = true;
    if (isVisible())
        readLogo();
}

void SettingsPanel::showEvent(QShowEvent *event)
{
    // m_logoWanted is cleared in readLogo, so one request means one read.
    if (m_logoWanted)
        readLogo();
    QFrame::showEvent(event);
}

void SettingsPanel::readLogo()
{
    m_logoWanted = false;
    // A missing or unreadable logo leaves both empty.
    m_loaded = loadPicture(logoPath(m_ctx.programFolder));
    m_preview->setPicture(m_loaded);
}

void SettingsPanel::showLogoFlag(const QString &stored)
{
    const QSignalBlocker quiet(m_logoSwitch);
    // Only the stored text "1" checks the box; any other text, empty included, leaves it
    // unchecked.
    m_logoSwitch->setChecked(stored == u"1");
    m_logoSwitch->setText(captionFor(m_logoSwitch->isChecked()));
}

bool SettingsPanel::logoFlag() const
{
    return m_logoSwitch->isChecked();
}

void SettingsPanel::logoSwitched(bool printLogo)
{
    m_logoSwitch->setText(captionFor(printLogo));
    QString error;
    if (!m_settings.save({{Fields::Check1, printLogo ? QStringLiteral("1") : QStringLiteral("0")}}, &error)) {
        reportFailedWrite(m_ctx, window(), QStringLiteral("وضعيت نمايش آرم ذخيره نشد."), error);
        // Puts the box back to its previous state without a second save, since showLogoFlag blocks
        // toggled. For example, checking it and failing to save unchecks it again.
        showLogoFlag(printLogo ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

void SettingsPanel::chooseLogo()
{
    // Sent before the file dialog opens.
    Q_EMIT closeOthersRequested();
    const QString file = m_ctx.dialogs.openFileName(window(), QString(), QString(), QString());
    if (!file.isEmpty()) {
        const QImage picture = loadPicture(file);
        // An unreadable file changes neither m_chosen nor the preview, and nothing is saved.
        if (picture.isNull()) {
            m_ctx.dialogs.message(window(), QStringLiteral("فايل انتخاب شده تصوير نيست يا خوانده نمي شود؛ آرم تغيير نکرد."),
                                  Messages::noticeTitle(), Dialogs::Icon::Warning);
            return;
        }
        m_chosen = picture;
        m_preview->setPicture(m_chosen);
    }
    // A cancelled dialog still saves a picture chosen earlier while the window was open.
    if (m_chosen.isNull())
        return; // nothing chosen since the main window was loaded
    QString error;
    // On failure the preview keeps showing the chosen picture, while m_loaded keeps the old logo.
    if (!saveLogo(m_chosen, m_ctx.programFolder, &error)) {
        reportFailedWrite(m_ctx, window(), QStringLiteral("آرم ذخيره نشد."), error);
        return;
    }
    m_preview->setPicture(m_chosen);
    // Read back from the logo path, so m_loaded holds what was written.
    m_loaded = loadPicture(logoPath(m_ctx.programFolder));
    m_ctx.dialogs.message(window(), QStringLiteral(" آرم ذخيره شد"), Messages::noticeTitle(), Dialogs::Icon::Information);
}

// ---- clinic details panel -----------------------------------------------------------------------

ClinicDetailsPanel::ClinicDetailsPanel(AppContext &context, QWidget *mainWindow)
    : LazyPanel(mainWindow)
    , m_ctx(context)
    , m_settings(context.store)
{
    placePanel(this, PanelNames::kClinicDetails, {1635, 640, 6680, 4935});
}

void ClinicDetailsPanel::buildContents()
{
    // For each box: its object name, its settings field, its caption, and whether its text runs
    // right to left.
    const struct {
        const char *name;
        QString field;
        QString label;
        bool rightToLeft;
    } boxes[] = {
        {"Text31", Fields::Name, QStringLiteral(":نام كلينيك "), true}, {"Text30", Fields::Adress, QStringLiteral(" :آدرس"), true},
        {"Text24", Fields::T1, QStringLiteral(":ايميل"), false},        {"Text29", Fields::T2, QStringLiteral(" :تلگرام"), false},
        {"Text2", Fields::T3, QStringLiteral(":اينستاگرام"), false},    {"Text14", Fields::T4, QStringLiteral(" :سايت"), false},
        {"Text27", Fields::T5, QStringLiteral(":تويتر"), false},        {"Text28", Fields::T6, QStringLiteral(" :تلفن"), false},
    };
    // Rows are 480 twips apart from 210, so the eighth starts at 210 + 7 × 480 = 3570, above the
    // buttons at 4215.
    int top = 210;
    for (const auto &b : boxes) {
        const QList<QWidget *> row = ScreenKit::addControls(
            this, {{Kind::LineEdit, b.name, {}, {165, top, 5205, 405}}, {Kind::Label, "", b.label, {5415, top, 1200, 405}}});
        auto *box = static_cast<QLineEdit *>(row.at(0));
        // Right-to-left boxes are centred. The rest are forced to left-to-right and absolute left
        // alignment, so email, links and phone numbers start at the left edge.
        if (b.rightToLeft) {
            box->setAlignment(Qt::AlignCenter);
        } else {
            box->setLayoutDirection(Qt::LeftToRight);
            box->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        }
        auto *label = static_cast<QLabel *>(row.at(1));
        label->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        ScreenKit::nameAfter(label, box);
        // The name box goes in first; the textChanged connection below relies on that.
        m_boxes.append({box, b.field});
        top += 480;
    }
    // The main window's title label follows the name box, typed or loaded.
    connect(m_boxes.first().first, &QLineEdit::textChanged, this, &ClinicDetailsPanel::nameChanged);
    ScreenKit::addButtons<ClinicDetailsPanel>(
        this, this,
        {{"Command64", QStringLiteral("ذخيره "), {3570, 4215, 1260, 495}, &ClinicDetailsPanel::save},
         {"Command7", QStringLiteral("انصراف"), {2175, 4215, 1260, 495}, &ClinicDetailsPanel::cancel}});
    // The boxes are filled as soon as they exist.
    loadRow();
}

void ClinicDetailsPanel::loadRow()
{
    // Called first, so the boxes exist even when loadRow runs before the panel was opened.
    build();
    // Reloaded from the store, so typing that was never saved is replaced by the stored values.
    m_settings.load();
    for (const auto &[box, field] : m_boxes)
        box->setText(m_settings.value(field));
}

void ClinicDetailsPanel::opened()
{
    loadRow();
}

void ClinicDetailsPanel::save()
{
    build();
    // Every box is written, changed or not.
    QList<std::pair<QString, QString>> fields;
    for (const auto &[box, field] : m_boxes)
        fields.append({field, box->text()});
    QString error;
    if (!m_settings.save(fields, &error)) {
        // The panel stays open with what was typed, to save again.
        reportFailedWrite(m_ctx, window(), QStringLiteral("مشخصات کلينيک ذخيره نشد."), error);
        return;
    }
    // After a good save the boxes show what the store now holds.
    loadRow();
    hide();
    Q_EMIT saved();
    m_ctx.dialogs.autoClosingMessage(window(), QStringLiteral("تغييرات با موفقيت ذخيره شد"));
}

void ClinicDetailsPanel::cancel()
{
    // Cancel drops the typing by loading the stored row again.
    loadRow();
    hide();
}

// ---- question editor ----------------------------------------------------------------------------

QuestionEditorPanel::QuestionEditorPanel(AppContext &context, QWidget *mainWindow)
    : LazyPanel(mainWindow)
    , m_ctx(context)
{
    placePanel(this, "Frame1", {720, 720, 6915, 2970});
}

void QuestionEditorPanel::buildContents()
{
    const QList<QWidget *> made = ScreenKit::addControls(
        this, {{Kind::Label, "SkinLabel7", QStringLiteral(": شماره سوال  "), {3780, 450, 1350, 435}},
               {Kind::LineEdit, "Text18", {}, {3105, 450, 630, 435}},
               {Kind::TextBox, "Text21", {}, {225, 990, 6555, 1170}}});
    m_number = static_cast<QLineEdit *>(made.at(1));
    ScreenKit::nameAfter(static_cast<QLabel *>(made.at(0)), m_number);
    m_number->setAlignment(Qt::AlignCenter);
    (new DigitKeyFilter(m_ctx.dialogs, this))->watch(m_number);
    connect(m_number, &QLineEdit::textChanged, this, &QuestionEditorPanel::numberChanged);
    m_text = static_cast<QPlainTextEdit *>(made.at(2));
    m_text->setAccessibleName(QStringLiteral("متن سؤال"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScreenKit::rightToLeftText(m_text);
    const QList<ScreenKit::Button<QuestionEditorPanel>> buttons = {
        // 30 twips higher than the number box, about its middle: room for the dots under the
        // captions' letters.
        {"Command19", QStringLiteral("<<<قبلي"), {1575, 435, 1350, 465}, &QuestionEditorPanel::back},
        {"Command18", QStringLiteral("بعدي >>>"), {5220, 435, 1350, 465}, &QuestionEditorPanel::next},
        {"Command16", QStringLiteral("ذخيره "), {3555, 2295, 1260, 495}, &QuestionEditorPanel::save},
        {"Command15", QStringLiteral("انصراف"), {2160, 2295, 1260, 495}, &QuestionEditorPanel::cancel},
    };
    ScreenKit::addButtons(this, this, buttons);
}

QuestionEditorPanel::~QuestionEditorPanel() = default;

// The QU record set is made on first use, not when the panel is built.
RecordSet &QuestionEditorPanel::items()
{
    if (!m_items)
        m_items = std::make_unique<RecordSet>(m_ctx.store, Tables::QU);
    return *m_items;
}

void QuestionEditorPanel::opened()
{
    m_number->setText(QStringLiteral("1"));
    // setText emits nothing when the text is already 1, hence the direct call.
    numberChanged(m_number->text()); // shows item 1 even when the box already held 1
}

void QuestionEditorPanel::offerToSaveEdit()
{
    RecordSet &items = this->items();
    // No question when no item is shown, when the record set is at its end, or when the text
    // matches the stored one.
    if (m_shownNumber.isEmpty() || items.atEnd() || m_text->toPlainText() == items.get(Fields::QUS))
        return;
    // Moving on would lose the edit without a word: ask.
    const auto answer = m_ctx.dialogs.message(
        window(), QStringLiteral("متن سوال %1 تغيير کرده است. تغييرات ذخيره شود؟").arg(m_shownNumber),
        Messages::noticeTitle(), Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
    if (answer == Dialogs::Answer::Yes)
        save();
}

void QuestionEditorPanel::numberChanged(const QString &text)
{
    const QString number = clampedQuestionNumber(text);
    // The corrected text sets off numberChanged again with the clamped value, so this call stops
    // here.
    if (number != text) {
        m_number->setText(number);
        return;
    }
    // The same item is already shown, for instance after the re-entry above.
    if (number == m_shownNumber && items().get(Fields::ID) == number)
        return;
    // Asked before select, since select moves the record away from the edited item.
    offerToSaveEdit();
    items().select(Fields::ID, number);
    m_shownNumber = number;
    m_text->setPlainText(items().get(Fields::QUS));
}

void QuestionEditorPanel::next()
{
    step(+1);
}

void QuestionEditorPanel::back()
{
    step(-1);
}

void QuestionEditorPanel::step(int delta)
{
    // "5" becomes "6" or "4". Any range limit is applied by numberChanged, which the new text sets
    // off.
    m_number->setText(numberText(leadingNumber(m_number->text()) + delta));
}

void QuestionEditorPanel::save()
{
    // No text in the box belongs to an item: the panel was never opened or has been cancelled.
    if (m_shownNumber.isEmpty())
        return; // never opened, or closed since: no text in the box is an item's
    items().set(Fields::QUS, m_text->toPlainText());
    // On a failed commit the edit stays in the box, to save again.
    if (!items().commit()) {
        reportFailedWrite(m_ctx, window(), QStringLiteral("متن سوال ذخيره نشد."), items().lastError());
        return;
    }
    m_ctx.dialogs.autoClosingMessage(window(), Messages::saved());
}

void QuestionEditorPanel::cancel()
{
    build();
    items().refresh(); // drops an unsaved edit
    // Cleared before the setText below sets off numberChanged, so offerToSaveEdit does not ask
    // about the dropped edit.
    m_shownNumber.clear();
    hide();
    m_number->setText(QStringLiteral("1"));
}

// ---- theme panel --------------------------------------------------------------------------------

ThemePanel::ThemePanel(AppContext &context, QWidget *mainWindow)
    : LazyPanel(mainWindow)
    , m_ctx(context)
{
    placePanel(this, "Frame6", {3015, 1080, 3690, 2415});
}

void ThemePanel::buildContents()
{
    const QList<QWidget *> made = ScreenKit::addControls(
        this, {{Kind::Label, "SkinLabel6", QStringLiteral("شماره تم انتخاب شده"), {300, 90, 3090, 405}},
               {Kind::LineEdit, "Txtthema", {}, {1620, 540, 675, 435}}});
    auto *caption = static_cast<QLabel *>(made.at(0));
    caption->setAlignment(Qt::AlignCenter);
    m_number = static_cast<QLineEdit *>(made.at(1));
    ScreenKit::nameAfter(caption, m_number);
    m_number->setAlignment(Qt::AlignCenter);
    (new DigitKeyFilter(m_ctx.dialogs, this))->watch(m_number);
    connect(m_number, &QLineEdit::textChanged, this, &ThemePanel::numberChanged);
    const QList<ScreenKit::Button<ThemePanel>> buttons = {
        // 30 twips higher than the box between them, about the same middle: room for the dots
        // under the captions' letters.
        {"Comdtnext", QStringLiteral("بعدي"), {2430, 525, 960, 465}, &ThemePanel::next},
        {"Comdtback", QStringLiteral("قبلي"), {525, 525, 960, 465}, &ThemePanel::back},
        {"Command46", QStringLiteral("خروج"), {1215, 1530, 1260, 495}, &QWidget::hide},
    };
    ScreenKit::addButtons(this, this, buttons);
}

void ThemePanel::opened()
{
    // The skin number stored in the program folder.
    const QString current = SkinFiles(m_ctx.programFolder).currentNumber();
    // Setting the same text emits no textChanged, so it is applied directly.
    if (m_number->text() == current)
        numberChanged(current); // applies it again
    else
        m_number->setText(current);
}

void ThemePanel::numberChanged(const QString &text)
{
    const auto number = SkinFiles::clampedNumber(text);
    // An empty result means the box has no digit yet; nothing changes.
    if (!number)
        return; // an emptied box waits for a digit
    if (*number != text) {
        m_number->setText(*number);
        return;
    }
    const SkinFiles skins(m_ctx.programFolder);
    // The look changes before the number is saved, so it changes even if the write below fails.
    Q_EMIT skinChosen(skins.styleSheet(*number)); // a missing skin file leaves the plain look
    QString error;
    if (!skins.setCurrentNumber(*number, &error))
        reportFailedWrite(m_ctx, window(), QStringLiteral("انتخاب تم ذخيره نشد."), error);
}

void ThemePanel::next()
{
    step(+1);
}

void ThemePanel::back()
{
    step(-1);
}

void ThemePanel::step(int delta)
{
    // Same stepping as the question editor; SkinFiles::clampedNumber in numberChanged corrects a
    // number out of range.
    m_number->setText(numberText(leadingNumber(m_number->text()) + delta));
}

} // namespace velmar
