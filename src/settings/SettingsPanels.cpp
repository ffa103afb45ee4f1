/*
 * Builds four settings panels on the main window and wires them to its shared record sets: the
 * settings row (clinic fields and the logo flag Check1), its key set, and the questions set. Each
 * panel's open() first has the main window close its panels, then shows and raises itself, and the
 * settings panel's buttons lead to the other three. Writes go through RecordSet::set then commit,
 * and a failed commit is reported in a critical message with the record set's error. The theme and
 * question panels clamp their number box in the textChanged handler, rewriting the box so the
 * handler runs again with the clamped text.
 */
#include "SettingsPanels.h"
#include "shell/ScreenStyle.h"

#include "ClinicDetails.h"
#include "LogoPreview.h"
#include "QuestionNumber.h"
#include "SkinFiles.h"
#include "shell/DigitKeyFilter.h"
#include "shell/Dialogs.h"
#include "shell/Frm1.h"
#include "shell/Twips.h"
#include "store/LeadingNumber.h"
#include "store/RecordSet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velmar {

namespace {

// Common frame setup: every panel starts hidden until it is shown.
void placePanel(QFrame *frame, const char *name, const QRect &at)
{
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(at);
    frame->setFont(captionFont());
    frame->hide();
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QRect &at)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(at);
    return b;
}

// The failed action's text and the store's error go on separate lines of one critical message.
void reportFailedWrite(AppContext &ctx, QWidget *owner, const QString &what, const QString &error)
{
    ctx.dialogs.message(owner, what + u'\n' + error, QStringLiteral("خطا"), Dialogs::Icon::Critical);
}

} // namespace

// ---- settings panel ---------------------------------------------------------------------------

SettingsPanel::SettingsPanel(AppContext &context, Frm1 &mainWindow)
    : QFrame(&mainWindow)
    , m_ctx(context)
    , m_main(mainWindow)
{
    // Geometry is given in twips and converted by Twips::rect.
    placePanel(this, "Frame8", Twips::rect(3105, 4320, 5160, 3525));
    m_preview = new LogoPreview(this);
    m_preview->setObjectName(QStringLiteral("Picture2"));
    m_preview->setGeometry(Twips::rect(210, 195, 2745, 2265));
    auto *label = new QLabel(QStringLiteral("وضعيت نمايش آرم را مشخص نمائيد"), this);
    label->setObjectName(QStringLiteral("Label2"));
    label->setGeometry(Twips::rect(120, 2550, 2925, 375));
    m_logoSwitch = new QCheckBox(captionFor(false), this);
    m_logoSwitch->setObjectName(QStringLiteral("Check1"));
    m_logoSwitch->setGeometry(Twips::rect(120, 2985, 2925, 375));
    connect(m_logoSwitch, &QCheckBox::toggled, this, &SettingsPanel::logoSwitched);

    // Buttons stack in table order in one column, 615 twips apart from 195, so the fifth sits at
    // 195 + 4 × 615 = 2655.
    const struct {
        const char *name;
        QString caption;
    } buttons[] = {
        {"Command68", QStringLiteral("تغيير تم برنامه")},   {"Command67", QStringLiteral("مشخصات کلينيک")},
        {"Cmndedit", QStringLiteral(" ويرايش سوالات")},     {"Command65", QStringLiteral("انتخاب آرم کلينيک")},
        {"Command69", QStringLiteral("خروج")},
    };
    int top = 195;
    for (const auto &b : buttons) {
        button(this, b.name, b.caption, Twips::rect(3150, top, 1860, 480));
        top += 615;
    }
    // Buttons are found again by object name, so each name here must match the table; connections
    // made with the main window as context are dropped with it.
    connect(findChild<QPushButton *>(QStringLiteral("Command68")), &QPushButton::clicked, &m_main, [this] { m_main.themePanel()->open(); });
    connect(findChild<QPushButton *>(QStringLiteral("Command67")), &QPushButton::clicked, &m_main, [this] { m_main.clinicPanel()->open(); });
    connect(findChild<QPushButton *>(QStringLiteral("Cmndedit")), &QPushButton::clicked, &m_main, [this] { m_main.questionEditor()->open(); });
    connect(findChild<QPushButton *>(QStringLiteral("Command65")), &QPushButton::clicked, this, &SettingsPanel::chooseLogo);
    // Exit closes all panels, this one included.
    connect(findChild<QPushButton *>(QStringLiteral("Command69")), &QPushButton::clicked, &m_main, &Frm1::ClosePanels);
}

QString SettingsPanel::captionFor(bool printLogo)
{
    return printLogo ? QStringLiteral("آرم را نمايش دهد") : QStringLiteral("آرم را نمايش ندهد");
}

void SettingsPanel::open()
{
    m_main.ClosePanels();
    show();
    raise();
}

void SettingsPanel::loadLogo()
{
    // A missing or unreadable logo leaves both empty.
    m_loaded = loadPicture(logoPath(m_ctx.programFolder));
    // The preview shows the logo as read from its file, or nothing when it could not be read.
    m_preview->setPicture(m_loaded);
}

void SettingsPanel::showLogoFlag(const QString &stored)
{
    // Blocking toggled keeps setChecked from running logoSwitched and writing the value back; only
    // exactly "1" checks the box.
    const QSignalBlocker quiet(m_logoSwitch);
    m_logoSwitch->setChecked(stored == u"1");
    m_logoSwitch->setText(captionFor(m_logoSwitch->isChecked()));
}

bool SettingsPanel::logoFlag() const
{
    return m_logoSwitch->isChecked();
}

void SettingsPanel::logoSwitched(bool printLogo)
{
    // Runs on each user toggle; the caption follows the new state before the write is tried.
    m_logoSwitch->setText(captionFor(printLogo));
    RecordSet &row = m_main.settingsRow();
    row.set(QStringLiteral("Check1"), printLogo ? QStringLiteral("1") : QStringLiteral("0"));
    // On failure the switch goes back to its previous state quietly through showLogoFlag, and
    // refresh drops the value set on the row, so switch and store agree again.
    if (!row.commit()) {
        reportFailedWrite(m_ctx, &m_main, QStringLiteral("وضعيت نمايش آرم ذخيره نشد."), row.lastError());
        showLogoFlag(printLogo ? QStringLiteral("0") : QStringLiteral("1"));
        row.refresh();
    }
    // Keep the settings record set on the settings row.
    RecordSet &key = m_main.settingsKey();
    key.moveFirst();
    // The row is re-selected by the first key record's ID whether or not the commit succeeded.
    row.select(QStringLiteral("ID"), key.get(QStringLiteral("ID")));
}

void SettingsPanel::chooseLogo()
{
    // Only this panel shows while the file dialog is up.
    m_main.ClosePanels();
    show();
    const QString file = m_ctx.dialogs.openFileName(&m_main, QString(), QString(), QString());
    // An empty name means the dialog was cancelled; a picture chosen earlier, if any, is then
    // saved again.
    if (!file.isEmpty()) {
        const QImage picture = loadPicture(file);
        // An unreadable file keeps the previous choice and writes nothing.
        if (picture.isNull()) {
            m_ctx.dialogs.message(&m_main, QStringLiteral("فايل انتخاب شده تصوير نيست يا خوانده نمي شود؛ آرم تغيير نکرد."),
                                  QStringLiteral("توجه"), Dialogs::Icon::Warning);
            return;
        }
        m_chosen = picture;
        m_preview->setPicture(m_chosen);
    }
    if (m_chosen.isNull())
        return; // nothing chosen since the main window was loaded
    QString error;
    // On a failed write m_chosen keeps the picture and the preview shows it, while m_loaded still
    // holds the old file's logo.
    if (!saveLogo(m_chosen, m_ctx.programFolder, &error)) {
        reportFailedWrite(m_ctx, &m_main, QStringLiteral("آرم ذخيره نشد."), error);
        return;
    }
    m_preview->setPicture(m_chosen);
    // m_loaded is read back from the file just written, so it holds what that file now decodes to.
    m_loaded = loadPicture(logoPath(m_ctx.programFolder));
    m_ctx.dialogs.message(&m_main, QStringLiteral(" آرم ذخيره شد"), QStringLiteral("توجه"), Dialogs::Icon::Information);
}

// ---- clinic details panel -----------------------------------------------------------------------

ClinicDetailsPanel::ClinicDetailsPanel(AppContext &context, Frm1 &mainWindow)
    : QFrame(&mainWindow)
    , m_ctx(context)
    , m_main(mainWindow)
{
    placePanel(this, "Frame9", Twips::rect(1635, 640, 6680, 4935));
    // Each entry pairs a box with its Theme field, and the first must be Name, since nameChanged
    // follows m_boxes.first(). Right-to-left entries are centred, the contact lines are set left
    // to right and left-aligned, and rows are 480 twips apart from 210.
    const struct {
        const char *name;
        const char *field;
        QString label;
        bool rightToLeft;
    } boxes[] = {
        {"Text31", "Name", QStringLiteral(":نام كلينيك "), true},   {"Text30", "Adress", QStringLiteral(" :آدرس"), true},
        {"Text24", "T1", QStringLiteral(":ايميل"), false},          {"Text29", "T2", QStringLiteral(" :تلگرام"), false},
        {"Text2", "T3", QStringLiteral(":اينستاگرام"), false},      {"Text14", "T4", QStringLiteral(" :سايت"), false},
        {"Text27", "T5", QStringLiteral(":تويتر"), false},          {"Text28", "T6", QStringLiteral(" :تلفن"), false},
    };
    int top = 210;
    for (const auto &b : boxes) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(b.name));
        box->setGeometry(Twips::rect(165, top, 5355, 405));
        if (b.rightToLeft) {
            box->setAlignment(Qt::AlignCenter);
        } else {
            box->setLayoutDirection(Qt::LeftToRight);
            box->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        }
        auto *label = new QLabel(b.label, this);
        label->setGeometry(Twips::rect(5565, top, 1050, 405));
        label->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        // m_boxes keeps table order, which loadRow and save walk.
        m_boxes.append({box, QString::fromLatin1(b.field)});
        top += 480;
    }
    // The main window's title label follows the name box, typed or loaded.
    connect(m_boxes.first().first, &QLineEdit::textChanged, this, &ClinicDetailsPanel::nameChanged);
    connect(button(this, "Command64", QStringLiteral("ذخيره "), Twips::rect(3570, 4215, 1260, 495)), &QPushButton::clicked,
            this, &ClinicDetailsPanel::save);
    connect(button(this, "Command7", QStringLiteral("انصراف"), Twips::rect(2175, 4215, 1260, 495)), &QPushButton::clicked,
            this, &ClinicDetailsPanel::cancel);
}

void ClinicDetailsPanel::loadRow()
{
    // Reads the row's values as they stand; callers refresh first so unsaved values on the row are
    // dropped.
    for (const auto &[box, field] : m_boxes)
        box->setText(m_main.settingsRow().get(field));
}

void ClinicDetailsPanel::open()
{
    m_main.ClosePanels();
    // The settings panel is hidden explicitly, so only this panel shows.
    m_main.settingsPanel()->hide();
    show();
    raise();
    // Refreshing before loading makes the boxes show the stored values, not ones set on the row
    // earlier without a commit.
    m_main.settingsRow().refresh();
    loadRow();
}

void ClinicDetailsPanel::save()
{
    RecordSet &row = m_main.settingsRow();
    for (const auto &[box, field] : m_boxes)
        row.set(field, box->text());
    // Check1 is written from the settings panel's switch, so this commit stores the flag the
    // switch shows rather than whatever the row holds.
    row.set(QStringLiteral("Check1"), m_main.settingsPanel()->logoFlag() ? QStringLiteral("1") : QStringLiteral("0"));
    if (!row.commit()) {
        // The panel stays open with what was typed, to save again.
        reportFailedWrite(m_ctx, &m_main, QStringLiteral("مشخصات کلينيک ذخيره نشد."), row.lastError());
        return;
    }
    // After a good commit the row is read back and the boxes reloaded; then the panel hides and
    // the main window rebuilds its contact block from the new values.
    row.refresh();
    loadRow();
    hide();
    m_main.BuildContactBlock();
    m_ctx.dialogs.autoClosingMessage(&m_main, QStringLiteral("تغييرات با موفقيت ذخيره شد"));
}

void ClinicDetailsPanel::cancel()
{
    // Discards what was typed by reloading the stored row into the boxes before hiding.
    m_main.settingsRow().refresh();
    loadRow();
    hide();
}

// ---- question editor ----------------------------------------------------------------------------

QuestionEditorPanel::QuestionEditorPanel(AppContext &context, Frm1 &mainWindow)
    : QFrame(&mainWindow)
    , m_ctx(context)
    , m_main(mainWindow)
{
    placePanel(this, "Frame1", Twips::rect(720, 720, 6915, 2970));
    auto *caption = new QLabel(QStringLiteral(": شماره سوال  "), this);
    caption->setObjectName(QStringLiteral("SkinLabel7"));
    caption->setGeometry(Twips::rect(3780, 450, 1350, 435));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("Text18"));
    m_number->setGeometry(Twips::rect(3105, 450, 630, 435));
    m_number->setAlignment(Qt::AlignCenter);
    (new DigitKeyFilter(m_ctx.dialogs, &m_main))->watch(m_number);
    // All navigation goes through the box's text: typing, the step buttons, open() and cancel()
    // each set it, and numberChanged does the rest.
    connect(m_number, &QLineEdit::textChanged, this, &QuestionEditorPanel::numberChanged);
    connect(button(this, "Command19", QStringLiteral("<<<قبلي"), Twips::rect(1575, 450, 1350, 435)), &QPushButton::clicked,
            this, [this] { step(-1); });
    connect(button(this, "Command18", QStringLiteral("بعدي >>>"), Twips::rect(5220, 450, 1350, 435)), &QPushButton::clicked,
            this, [this] { step(+1); });
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text21"));
    m_text->setGeometry(Twips::rect(225, 990, 6555, 1170));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setLayoutDirection(Qt::RightToLeft);
    connect(button(this, "Command16", QStringLiteral("ذخيره "), Twips::rect(3555, 2295, 1260, 495)), &QPushButton::clicked,
            this, &QuestionEditorPanel::save);
    connect(button(this, "Command15", QStringLiteral("انصراف"), Twips::rect(2160, 2295, 1260, 495)), &QPushButton::clicked,
            this, &QuestionEditorPanel::cancel);
}

void QuestionEditorPanel::open()
{
    m_main.ClosePanels();
    m_main.settingsPanel()->hide();
    show();
    raise();
    m_number->setText(QStringLiteral("1"));
    numberChanged(m_number->text()); // shows item 1 even when the box already held 1
}

void QuestionEditorPanel::offerToSaveEdit()
{
    RecordSet &items = m_main.questionsSet();
    // Nothing to offer when no item is shown yet, the set has no current record, or the box still
    // matches the stored QUS text.
    if (m_shownNumber.isEmpty() || items.atEnd() || m_text->toPlainText() == items.get(QStringLiteral("QUS")))
        return;
    // Moving on would lose the edit without a word: ask.
    const auto answer = m_ctx.dialogs.message(
        &m_main, QStringLiteral("متن سوال %1 تغيير کرده است. تغييرات ذخيره شود؟").arg(m_shownNumber),
        QStringLiteral("توجه"), Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
    // Yes saves into the record still current, which is the shown item, because this runs before
    // the set moves.
    if (answer == Dialogs::Answer::Yes)
        save();
}

void QuestionEditorPanel::numberChanged(const QString &text)
{
    // A clamped text differs from the typed one; writing it back fires textChanged, and the second
    // call carries on with it. For example, "0" becomes "1".
    const QString number = clampedQuestionNumber(text);
    if (number != text) {
        m_number->setText(number);
        return;
    }
    // Skips reloading when the same item is shown and the set is still on it, so an edit in
    // progress is kept.
    if (number == m_shownNumber && m_main.questionsSet().get(QStringLiteral("ID")) == number)
        return;
    // Asked before select, while the set still sits on the old item.
    offerToSaveEdit();
    RecordSet &items = m_main.questionsSet();
    items.select(QStringLiteral("ID"), number);
    m_shownNumber = number;
    m_text->setPlainText(items.get(QStringLiteral("QUS")));
}

void QuestionEditorPanel::step(int delta)
{
    // The sum is not range-checked here; numberChanged clamps it, so stepping below 1 comes back
    // to 1 and stepping past the last item comes back to the last.
    m_number->setText(numberText(leadingNumber(m_number->text()) + delta));
}

void QuestionEditorPanel::save()
{
    RecordSet &items = m_main.questionsSet();
    // Writes into whichever record is current, which numberChanged's select left on the shown
    // item; a failed commit leaves the edit in the box.
    items.set(QStringLiteral("QUS"), m_text->toPlainText());
    if (!items.commit())
        reportFailedWrite(m_ctx, &m_main, QStringLiteral("متن سوال ذخيره نشد."), items.lastError());
}

void QuestionEditorPanel::cancel()
{
    m_main.questionsSet().refresh(); // drops an unsaved edit
    // With m_shownNumber cleared, the next numberChanged reloads even the same number and makes no
    // save offer.
    m_shownNumber.clear();
    hide();
    // The handler runs here while hidden and loads item 1 without asking, since no item counts as
    // shown.
    m_number->setText(QStringLiteral("1"));
}

// ---- theme panel --------------------------------------------------------------------------------

ThemePanel::ThemePanel(AppContext &context, Frm1 &mainWindow)
    : QFrame(&mainWindow)
    , m_ctx(context)
    , m_main(mainWindow)
{
    placePanel(this, "Frame6", Twips::rect(3015, 1080, 3690, 2415));
    auto *caption = new QLabel(QStringLiteral("شماره تم انتخاب شده"), this);
    caption->setObjectName(QStringLiteral("SkinLabel6"));
    caption->setGeometry(Twips::rect(300, 90, 3090, 405));
    caption->setAlignment(Qt::AlignCenter);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("Txtthema"));
    m_number->setGeometry(Twips::rect(1620, 540, 675, 435));
    m_number->setAlignment(Qt::AlignCenter);
    (new DigitKeyFilter(m_ctx.dialogs, &m_main))->watch(m_number);
    connect(m_number, &QLineEdit::textChanged, this, &ThemePanel::numberChanged);
    connect(button(this, "Comdtnext", QStringLiteral("بعدي"), Twips::rect(2430, 540, 960, 435)), &QPushButton::clicked,
            this, [this] { step(+1); });
    connect(button(this, "Comdtback", QStringLiteral("قبلي"), Twips::rect(525, 540, 960, 435)), &QPushButton::clicked,
            this, [this] { step(-1); });
    // Exit hides only this panel, leaving the settings panel that open() showed.
    connect(button(this, "Command46", QStringLiteral("خروج"), Twips::rect(1215, 1530, 1260, 495)), &QPushButton::clicked,
            this, &QWidget::hide);
}

void ThemePanel::open()
{
    m_main.ClosePanels();
    // Unlike the other two sub-panels, this one keeps the settings panel visible beneath it.
    m_main.settingsPanel()->show();
    show();
    raise();
    // The stored number seeds the box; setText emits nothing when the text is unchanged, hence the
    // direct call.
    const QString current = SkinFiles(m_ctx.programFolder).currentNumber();
    if (m_number->text() == current)
        numberChanged(current); // applies it again
    else
        m_number->setText(current);
}

void ThemePanel::numberChanged(const QString &text)
{
    const auto number = SkinFiles::clampedNumber(text);
    if (!number)
        return; // an emptied box waits for a digit
    // A clamped text replaces the typed one and the handler runs again with it.
    if (*number != text) {
        m_number->setText(*number);
        return;
    }
    const SkinFiles skins(m_ctx.programFolder);
    // Each accepted number restyles the whole main window and is stored as current at once; a
    // failed store leaves the new look applied.
    m_main.setStyleSheet(skins.styleSheet(*number)); // a missing skin file leaves the plain look
    QString error;
    if (!skins.setCurrentNumber(*number, &error))
        reportFailedWrite(m_ctx, &m_main, QStringLiteral("انتخاب تم ذخيره نشد."), error);
}

void ThemePanel::step(int delta)
{
    // Clamping of the stepped value is left to numberChanged.
    m_number->setText(numberText(leadingNumber(m_number->text()) + delta));
}

} // namespace velmar
