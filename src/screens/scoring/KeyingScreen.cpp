/*
 * Builds the subject keying window from fixed twip geometry: a subject details panel bound to a
 * RecordSet over the IDE table, a button row, a results panel with each factor's raw score and
 * unanswered note, a validity strip and a help overlay. askAndScore is the central path: it asks
 * for a code, scores it against the norm table loaded at construction, fills the panels and keeps
 * the result in m_chosen, which viewChart and the couple run pass on through signals. Edits in the
 * detail boxes go into the record set at once but reach the store only through saveChanges. Store
 * change notices reload the shown subject, or disable its panel when its row is gone.
 */
#include "screens/scoring/KeyingScreen.h"

#include "base/Messages.h"
#include "core/reports/ReportLayouts.h"
#include "core/scoring/Factors.h"
#include "core/scoring/RawScores.h"
#include "core/scoring/SubjectScoring.h"
#include "core/settings/ClinicDetails.h"
#include "core/store/ChangeNotices.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "core/store/SharedDatabase.h"
#include "core/subjects/Registration.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/DigitKeyFilter.h"
#include "screens/kit/ScreenKit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace velmar {

namespace {

using ScreenKit::Place;

// Heights, tops and widths here are in twips; Twips converts them to pixels.
constexpr int kRowHeight = 435; // a focused box keeps its letters' dots
constexpr int kValidityTop = 5070, kValidityHeight = 300; // the validity strip: one line, under the results
constexpr int kMarginBelow = 120;                         // between the strip and the window's edge
// The height is 5070 + 300 + 120 = 5490 twips, so the window ends 120 twips below the validity
// strip.
constexpr int kWidth = 10140, kHeight = kValidityTop + kValidityHeight + kMarginBelow; // twips

QFrame *panel(QWidget *parent, const char *name, const Place &at)
{
    return ScreenKit::panel(parent, name, at);
}

} // namespace

KeyingScreen::KeyingScreen(AppContext &context, QWidget *parent)
    : QWidget(parent, ScreenKit::kFixedWindowFlags)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("FrmkLID"));
    setWindowTitle(caption());
    // This is the starting size; showValidity may make the window taller for a wrapped warning.
    setFixedSize(Twips::size(kWidth, kHeight));

    buildSubjectPanel();
    buildButtons();
    buildResultsPanel();
    buildHelpPanel();
    // The tab order follows m_readingOrder as the build steps filled it: subject fields, then
    // save, the button row, and finally the raw-score boxes.
    for (qsizetype i = 1; i < m_readingOrder.size(); ++i)
        setTabOrder(m_readingOrder.at(i - 1), m_readingOrder.at(i));

    ScreenKit::placeScreen(*this, m_ctx.programFolder);
    // The record set starts with no subject selected; askAndScore and changedElsewhere select the
    // row by code.
    m_details = std::make_unique<RecordSet>(m_ctx.store, Tables::IDE);
    m_norms = NormTable::load(m_ctx.store);
    // The clinic name is read once, when the window is built.
    m_clinicName = RecordSet(m_ctx.store, Tables::Theme).get(Fields::Name);
    // The notice object is parented to this window, so it lives exactly as long as the window
    // does.
    connect(new ChangeNotices(m_ctx.store, this), &ChangeNotices::changed, this, &KeyingScreen::changedElsewhere);
    // Saving is switched off when the store only allows reads.
    findChild<QPushButton *>(QStringLiteral("Command8"))->setEnabled(!onlyReads(m_ctx.store));
}

void KeyingScreen::changedElsewhere(const QString &table, const QString &code)
{
    // Only a notice about the IDE row of the subject now shown matters; the codes are compared
    // ignoring case.
    if (table != Tables::IDE || m_chosen.code.isEmpty() || code.compare(m_chosen.code, Qt::CaseInsensitive) != 0)
        return;
    RecordSet registered(m_ctx.store, Tables::IDE);
    registered.select(Fields::Code, m_chosen.code);
    // When the read fails, the screen stays as it was and the next read reports the problem.
    if (registered.readFailed())
        return; // shown as it was; the next read says what is wrong
    // If the row is gone, the panel is locked, the note is shown and the chart is refused.
    // m_chosen is kept.
    if (registered.isEmpty()) {
        m_subjectPanel->setEnabled(false);
        m_deletedNote->show();
        m_viewChart->setEnabled(false);
        return;
    }
    // Pending edits are not overwritten by the other workstation's version.
    if (m_details->hasPendingChanges())
        return; // the user's own edits stay, to save or leave
    m_details->select(Fields::Code, m_chosen.code);
    showSubjectRecord();
}

KeyingScreen::~KeyingScreen() = default;

void KeyingScreen::buildSubjectPanel()
{
    // The panel stays hidden until a subject has been scored.
    m_subjectPanel = panel(this, "Frame5", {300, 120, 9495, 2115});
    m_subjectPanel->hide();

    // One digit filter serves the age box, the only box that is watched.
    auto *ageKeys = new DigitKeyFilter(m_ctx.dialogs, this);
    const auto box = [this, ageKeys](const char *name, const QString &field) {
        auto *edit = new QLineEdit(m_subjectPanel);
        edit->setObjectName(QString::fromLatin1(name));
        if (field == Fields::Code || field == Fields::Sen || field == Fields::Date || field == Fields::Time)
            edit->setAlignment(Qt::AlignCenter);
        if (field == Fields::Code)
            edit->setReadOnly(true); // the code links the subject to its answers row
        if (field == Fields::Sen) {
            edit->setMaxLength(3);
            ageKeys->watch(edit);
        }
        // textEdited fires only for the user's typing, not for setText, so filling the boxes in
        // showSubjectRecord does not mark the record as changed.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) { m_details->set(field, text); });
        // The box-to-field pairs kept here are what showSubjectRecord fills from the record.
        m_boundBoxes.append({edit, field});
        return edit;
    };
    const auto list = [this](const char *name, const QStringList &entries) {
        auto *combo = new QComboBox(m_subjectPanel);
        combo->setObjectName(QString::fromLatin1(name));
        combo->addItems(entries);
        // No entry is chosen until a stored value matches one of the entries.
        combo->setCurrentIndex(-1);
        return combo;
    };

    m_sexBox = new QLineEdit(m_subjectPanel);
    m_sexBox->setObjectName(QStringLiteral("Text10"));
    m_sexBox->setReadOnly(true);
    m_sexBox->setFont(ScreenKit::font(QStringLiteral("Arial"), 12, QFont::Bold));
    m_sexList = list("Combo2", Registration::sexTexts());
    // activated fires only when the user makes a choice, so setting the index in showSubjectRecord
    // writes nothing back to the record.
    connect(m_sexList, &QComboBox::activated, this, [this] {
        m_sexBox->setText(m_sexList->currentText());
        m_details->set(Fields::Jens, m_sexBox->text());
    });
    m_maritalList = list("Combo1", Registration::maritalStatusTexts());
    m_maritalBox = new QLineEdit(m_subjectPanel);
    m_maritalBox->setObjectName(QStringLiteral("Text11"));
    // The hidden box holds the stored marital text, which showSubjectRecord looks up in the list.
    m_maritalBox->hide();
    connect(m_maritalList, &QComboBox::activated, this, [this] {
        m_maritalBox->setText(m_maritalList->currentText());
        m_details->set(Fields::Taahol, m_maritalList->currentText());
    });

    // Two rows, right to left, each field after its caption; widths in twips.
    const QList<QPair<int, QList<ScreenKit::FlowField>>> rows = {
        {240,
         {{QStringLiteral("کدآزمودني:"), {{box("Text15", Fields::Code), 750}}},
          {QStringLiteral("نام:"), {{box("Text3_3", Fields::FName), 1050}}},
          {QStringLiteral("نام خانوادگي:"), {{box("Text12", Fields::LName), 1140}}},
          {QStringLiteral("جنس:"), {{m_sexBox, 540}, {m_sexList, 720}}},
          {QStringLiteral("سن:"), {{box("Text6", Fields::Sen), 480}}}}},
        {840,
         {{QStringLiteral("وضعيت تاهل:"), {{m_maritalList, 1230}}},
          {QStringLiteral("ميزان تحصيلات:"), {{box("Text7", Fields::Tahsil), 1290}}},
          {QStringLiteral("تاريخ:"), {{box("Text8", Fields::Date), 1095}}},
          {QStringLiteral("ساعت:"), {{box("Text9", Fields::Time), 1050}}}}},
    };
    for (const auto &[top, fields] : rows) {
        // The fields are laid out from 90 twips inside the panel's 9495-twip right edge, leftward.
        ScreenKit::flowRightToLeft(m_subjectPanel, 9495 - 90, top, kRowHeight, fields);
        // The reading order takes the controls in the order they were laid out, so it runs right
        // to left across each row.
        for (const ScreenKit::FlowField &field : fields)
            for (const auto &[control, width] : field.controls)
                m_readingOrder << control;
    }

    const QList<QPushButton *> save = ScreenKit::addButtons<KeyingScreen>(
        this, m_subjectPanel, {{"Command8", QStringLiteral("ذخيره تغييرات"), {120, 1470, 1800, 495}, &KeyingScreen::saveChanges}});
    m_readingOrder << save.first();
    // The deleted note sits beside the save button and appears only when changedElsewhere finds
    // the row gone.
    m_deletedNote = ScreenKit::label(m_subjectPanel, "LblDeleted", Messages::deletedElsewhere(), {2040, 1470, 2400, 495});
    m_deletedNote->setAlignment(Qt::AlignCenter);
    m_deletedNote->hide();
}

QString KeyingScreen::chooseFirstText()
{
    return QStringLiteral("ابتدا روي انتخاب آزمودني کليک کرده سپس کد آزمودني را وارد کنيد بعد روي مشاهده نمودار کليک کنيد ");
}

void KeyingScreen::buildButtons()
{
    QFrame *row = panel(this, "Frame1", {315, 2235, 9495, 1155});
    // Right to left, all inside the frame's border, each as wide as its caption wants with room
    // either side.
    const QList<ScreenKit::Button<KeyingScreen>> buttons = {
        {"Command1", QStringLiteral("انتخاب آزمودني"), {7590, 300, 1770, 555}, &KeyingScreen::chooseSubject},
        {"Command5", QStringLiteral("مشاهده نمودار"), {5880, 300, 1650, 555}, &KeyingScreen::viewChart},
        {"Cmdzooji", QStringLiteral("نمودار زوجي"), {4320, 300, 1500, 555}, &KeyingScreen::scoreCouple},
        {"Command3", QStringLiteral("پرينت کل  آزمودني ها "), {2160, 300, 2100, 555}, &KeyingScreen::printAllSubjects},
        {"Command2", QStringLiteral("راهنما"), {1125, 300, 975, 555}, &KeyingScreen::showHelp},
        {"Command4", QStringLiteral(" خروج"), {135, 300, 930, 555}, &KeyingScreen::leave},
    };
    const QList<QPushButton *> built = ScreenKit::addButtons(this, row, buttons);
    for (QPushButton *button : built)
        m_readingOrder << button;
    // Position 1 is Command5, the second entry in the list above.
    m_viewChart = built.at(1);
    m_viewChart->setEnabled(false); // until a subject is chosen
    m_viewChart->setToolTip(chooseFirstText());
    // Escape clicks the last button, exit, so it goes through the same leave path.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, built.last(), &QPushButton::click);
}

void KeyingScreen::leave()
{
    close();
}

void KeyingScreen::showHelp()
{
    // The help panel is raised so it covers the panels built after it.
    m_helpPanel->show();
    m_helpPanel->raise();
    ScreenKit::focusFirstControl(m_helpPanel);
}

void KeyingScreen::buildResultsPanel()
{
    m_resultsPanel = panel(this, "Frame3", {315, 3420, 9495, 1590});
    m_resultsPanel->hide();
    // The validity indicators, in a strip of their own under the results.
    m_validity = ScreenKit::label(this, "ValidityPanel", QString(), {315, kValidityTop, 9495, kValidityHeight});
    m_validity->setAlignment(Qt::AlignCenter);
    m_validity->setWordWrap(true);
    m_validity->setFont(ScreenKit::font(QStringLiteral("Tahoma"), 8.25));
    m_validity->hide();
    // Each factor's letter over its raw score, a column each.
    using ScreenKit::Kind;
    // There is one left edge per factor, indexed by int(f).
    const int lefts[] = {720, 2475, 4275, 6120, 8055};
    for (Factor f : kFactors) {
        const int left = lefts[int(f)];
        // Each raw box is named Text followed by the factor's letter.
        const QByteArray name = "Text" + factorLetter(f).toLatin1();
        const QList<QWidget *> column = ScreenKit::addControls(
            m_resultsPanel, {{Kind::Label, "", factorLetter(f), {left, 90, 690, 390}},
                             {Kind::LineEdit, name.constData(), {}, {left, 540, 690, 630}, nullptr, {"Arial", 21.75, QFont::Bold}}});
        static_cast<QLabel *>(column.at(0))->setAlignment(Qt::AlignCenter);
        // Under the box: how the factor's unanswered items were counted, when it has any.
        const QByteArray noteName = "Unanswered" + factorLetter(f).toLatin1();
        // No wider than the columns stand apart: side by side, the notes never overlap.
        QLabel *note = ScreenKit::label(m_resultsPanel, noteName.constData(), QString(), {left + 345 - 870, 1170, 1740, 405});
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        QFont noteFont = ScreenKit::font(QStringLiteral("Tahoma"), 7.5);
        noteFont.setWeight(QFont::Normal); // not the panel's bold
        note->setFont(noteFont);
        m_unansweredNotes << note;
        auto *box = static_cast<QLineEdit *>(column.at(1));
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignCenter);
        box->setAccessibleName(QStringLiteral("نمره خام ") + factorName(f));
        m_rawBoxes << box;
        // Each box goes in at size minus int(f), so the boxes end up reversed at the tail. After
        // the first three factors the tail reads box2, box1, box0, so the last factor, the
        // rightmost column, is reached first.
        m_readingOrder.insert(m_readingOrder.size() - int(f), box); // C, the rightmost, first
    }
}

QStringList KeyingScreen::helpLines()
{
    return {QStringLiteral("در اين قسمت از نرم افزار ابتدا روي انتخاب آزمودني "),
            QStringLiteral("کليک کرده سپس کد آزمودني را وارد کنيد و دکمه "),
            QStringLiteral("اينتر را فشار دهيد نتيجه آزمون نمايش داده و ذخيره "),
            QStringLiteral("خواهد شد در صورتيکه تمايل داريد پروفايل را "),
            QStringLiteral("مشاهده نمائيد روي دکمه مشاهده نمودار کليک کنيد و "),
            QStringLiteral("در صورتيکه تمايل به پرينت نتيجه آزمون کل آزمودنيها "),
            QStringLiteral("را داريد روي دکمه پرينت کل آزمودنيها کليک کنيد"),
            QStringLiteral("از نمودار زوجي هم ميتوانيد براي مشاهده پروفايل "),
            QStringLiteral("زوجين استفاده نمائيد.")};
}

void KeyingScreen::buildHelpPanel()
{
    using ScreenKit::Kind;
    const QList<QWidget *> help = ScreenKit::addControls(
        this, {{Kind::Frame, "Frame2", {}, {1380, 225, 7635, 4485}},
               {Kind::TextBox, "Text4", {}, {0, 0, 7635, 3840}, "Frame2", {"B Nazanin", 18, QFont::Bold}},
               {Kind::Button, "Command7", QStringLiteral("خروج"), {3090, 3930, 1440, 495}, "Frame2", {"B Nazanin", 12, QFont::Bold}}});
    m_helpPanel = static_cast<QFrame *>(help.at(0));
    // Auto-fill makes the panel opaque over the controls beneath it.
    m_helpPanel->setAutoFillBackground(true);
    m_helpPanel->hide();
    ScreenKit::coverWhileShown(m_helpPanel);
    auto *text = static_cast<QPlainTextEdit *>(help.at(1));
    text->setReadOnly(true);
    ScreenKit::rightToLeftText(text);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The green of the help text on a background of its own, dark enough to read it on.
    ScreenKit::fixedColours(text, QColor(0, 192, 0), QColor(20, 24, 20));
    text->setPlainText(helpLines().join(u'\n') + u'\n');
    text->setAccessibleName(QStringLiteral("راهنما"));
    // Closed, it gives the focus back to the button that opened it.
    connect(static_cast<QPushButton *>(help.at(2)), &QPushButton::clicked, this, [this] {
        m_helpPanel->hide();
        // Focus goes back to Command2, the help button, after the panel hides.
        findChild<QPushButton *>(QStringLiteral("Command2"))->setFocus(Qt::OtherFocusReason);
    });
}

void KeyingScreen::showSubjectRecord()
{
    for (const auto &[box, field] : m_boundBoxes)
        box->setText(m_details->get(field));
    m_sexBox->setText(m_details->get(Fields::Jens));
    // The sex list moves only when the stored text matches one of its entries.
    if (const int i = m_sexList->findText(m_sexBox->text()); i >= 0)
        m_sexList->setCurrentIndex(i);
    m_maritalBox->setText(m_details->get(Fields::Taahol));
    // The list keeps its previous choice when the stored text is none of its entries.
    if (const int i = m_maritalList->findText(m_maritalBox->text()); i >= 0)
        m_maritalList->setCurrentIndex(i);
}

std::optional<SubjectScoring> KeyingScreen::askAndScore(const QString &promptTitle, const Run &run)
{
    // An empty code, whether the dialog was cancelled or nothing usable was typed, gives a prompt
    // and no scoring.
    const QString code = subjectCode(m_ctx.dialogs.inputBox(this, QStringLiteral(" Enter Number "), promptTitle));
    if (code.isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, Messages::enterSubjectCode());
        return std::nullopt;
    }
    // Scoring uses m_norms as loaded when the window was built.
    const SubjectScoring scored = scoreSubject(m_ctx.store, m_norms, code);
    switch (scored.outcome) {
    // A read failure leaves the shown panels and m_chosen untouched.
    case SubjectScoring::Outcome::ReadFailed:
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::readFailed(), scored.error), Messages::errorTitle(),
                              Dialogs::Icon::Critical);
        return std::nullopt;
    case SubjectScoring::Outcome::NoAnswers:
        // The panels go, and with them the previous subject: no chart opens for a subject
        // no longer shown.
        m_ctx.dialogs.autoClosingMessage(this, Messages::noSuchSubject());
        m_resultsPanel->hide();
        m_subjectPanel->hide();
        m_validity->hide();
        // Clearing m_chosen makes viewChart refuse until another subject is scored.
        m_chosen = {};
        m_viewChart->setEnabled(false);
        return std::nullopt;
    case SubjectScoring::Outcome::Scored:
        break;
    }
    // The run chooses the warning's title and whether its text ends in a blank.
    if (!scored.unanswered.isEmpty())
        m_ctx.dialogs.message(this, unansweredWarning(scored.unanswered, run.warningTrailingBlank), run.warningTitle,
                              Dialogs::Icon::Warning);
    m_chosen = scored;
    m_viewChart->setEnabled(true);
    // These undo a deleted-elsewhere state left from an earlier subject.
    m_subjectPanel->setEnabled(true);
    m_deletedNote->hide();
    m_details->select(Fields::Code, code);
    showSubjectRecord();
    m_resultsPanel->show();
    m_subjectPanel->show();
    showValidity(scored.validity);
    for (Factor f : kFactors) {
        // The boxes and notes are indexed by int(f), in the same order buildResultsPanel made
        // them.
        m_rawBoxes[int(f)]->setText(scored.shownRaw(f));
        // Two balanced lines under the box: the count, then how it was counted.
        m_unansweredNotes[int(f)]->setText(scored.unansweredNote(f).replace(QStringLiteral("، "), QStringLiteral("،\n")));
        m_rawBoxes[int(f)]->setAccessibleDescription(scored.unansweredNote(f));
    }

    // How the raw scores were stored is reported after the display, and a failure here does not
    // undo what is shown.
    switch (scored.rawStore) {
    case SubjectScoring::RawStore::NotRegistered:
        m_ctx.dialogs.message(this, Messages::rawScoresNotRegistered(), Messages::errorTitle(), Dialogs::Icon::Warning);
        break;
    case SubjectScoring::RawStore::WriteFailed:
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::rawScoresNotStored(), scored.error),
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        break;
    case SubjectScoring::RawStore::Stored:
        if (run.successMessage)
            m_ctx.dialogs.autoClosingMessage(this, QStringLiteral("اطلاعات با موفقيت محاسبه و ذخيره شد"));
        break;
    }
    return scored;
}

void KeyingScreen::showValidity(const ValidityIndicators &validity)
{
    // One line: the warning when one is raised, the figures otherwise; both under the pointer.
    const QString warning = validityWarning(validity);
    // The strip shows the warning when there is one, or else the figures; the tooltip always holds
    // the figures.
    m_validity->setText(warning.isEmpty() ? validitySummary(validity) : warning);
    m_validity->setToolTip(validitySummary(validity));
    // Red or green on a pale ground of the same hue, whatever the skin.
    if (validity.raised())
        ScreenKit::fixedColours(m_validity, QColor(170, 0, 0), QColor(255, 236, 236));
    else
        ScreenKit::fixedColours(m_validity, QColor(30, 90, 30), QColor(236, 248, 236));
    // A warning longer than the line wraps, and the window grows to show all of it.
    const int height = std::max(Twips::toPixels(kValidityHeight), m_validity->heightForWidth(m_validity->width()));
    m_validity->resize(m_validity->width(), height);
    // The window keeps at least its 5490-twip height and grows to 120 twips below the strip's
    // bottom when the strip has wrapped.
    setFixedHeight(std::max(Twips::size(kWidth, kHeight).height(),
                            m_validity->geometry().bottom() + 1 + Twips::toPixels(kMarginBelow)));
    m_validity->show();
}

void KeyingScreen::chooseSubject()
{
    // The run holds the warning title, the trailing blank and the success message: here, the error
    // title, with both switched on.
    askAndScore(QStringLiteral(" کد آزمودني ") + QStringLiteral("را وارد کنيد"),
                {Messages::errorTitle(), true, true});
}

void KeyingScreen::scoreCouple()
{
    // Each subject is scored as choose subject does, without its success message; the first
    // subject's warning is titled "پيام" and lacks the trailing blank. A run stopped at the second
    // subject leaves the first one scored and stored, and opens no chart.
    const auto first = askAndScore(QStringLiteral("  کد آزمودني اول ") + QStringLiteral("را وارد کنيد"),
                                   {Dialogs::autoClosingTitle(), false, false});
    // If the first code is cancelled or fails, the second is never asked for.
    if (!first)
        return;
    const auto second = askAndScore(QStringLiteral("  کد آزمودني دوم ") + QStringLiteral("را وارد کنيد"),
                                    {Messages::errorTitle(), true, false});
    if (!second)
        return;
    // After both runs, m_chosen and the panels show the second subject.
    Q_EMIT coupleChartRequested(*first, *second);
}

void KeyingScreen::viewChart()
{
    // This guard covers calls made while no subject is chosen, since the button is also disabled
    // then.
    if (m_chosen.code.isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, chooseFirstText(), 2000);
        return;
    }
    Q_EMIT chartRequested(m_chosen);
}

void KeyingScreen::saveChanges()
{
    // With no current row, because no subject is registered under the code, nothing is committed.
    if (m_details->atEnd()) {
        m_ctx.dialogs.message(this, QStringLiteral("آزمودني با اين کد ثبت نشده است؛ تغييرات ذخيره نشد."),
                              Messages::errorTitle(), Dialogs::Icon::Warning);
        return;
    }
    if (!m_details->commit()) {
        m_ctx.dialogs.message(this, QStringLiteral("تغييرات ذخيره نشد.\n%1").arg(m_details->lastError()),
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    m_ctx.dialogs.autoClosingMessage(this, Messages::saved());
}

void KeyingScreen::printAllSubjects()
{
    // Read afresh, so raw scores stored during this visit are on the list.
    const RecordSet allSubjects(m_ctx.store, Tables::IDE); // Adodc6
    // The report layout is filled with the fresh rows and the clinic details, then previewed.
    ReportLayout report = ReportLayouts::groupListLayout();
    ReportLayouts::fillGroupList(report, allSubjects.rows(ReportLayouts::groupListFields()),
                                 loadClinicData(m_ctx.store, m_ctx.programFolder));
    m_ctx.dialogs.showReport(this, report);
}

void KeyingScreen::closeEvent(QCloseEvent *event)
{
    // closed is emitted before the base close, so the main window is back when this one goes.
    Q_EMIT closed(); // the main window comes back before this one goes
    QWidget::closeEvent(event);
}

} // namespace velmar
