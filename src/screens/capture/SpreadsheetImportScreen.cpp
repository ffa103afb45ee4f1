/*
 * A dialog that reads a subject's 60 answers from a workbook and stores them on request. Button
 * enabling fixes the order of steps: choosing a subject by code enables reading a file, and a
 * successful read enables saving. The read result lives only in m_read and belongs to the chosen
 * m_code. m_unsaved marks a read that save() has not stored yet. Two more buttons open the online
 * template or write a template file.
 */
#include "screens/capture/SpreadsheetImportScreen.h"

#include "base/Messages.h"
#include "base/WebAddresses.h"
#include "core/capture/AnswerTemplate.h"
#include "core/subjects/Registration.h"
#include "screens/capture/TestSubjectNotice.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/ScreenKit.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace velmar {

namespace {

using ScreenKit::Place;

// Opens at top 2820, left 3555 (twips).
constexpr QPoint kOpeningPlace{3555, 2820};

// Restores the cursor however the read ends.
struct BusyCursor {
    // The override cursor is set on construction and restored on destruction, so any way out of
    // the read scope restores it.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

SpreadsheetImportScreen::SpreadsheetImportScreen(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("FrmFile"));
    setModal(true);
    setFixedSize(Twips::size(6720, 3915));
    setFont(ScreenKit::captionFont());

    // Both 60 twips higher about the same middle: skins frame a SkinLabel2 with a padding.
    QLabel *caption = ScreenKit::label(this, "SkinLabel2", QStringLiteral(": نام آزمودني"), {5250, 120, 1410, 540});
    caption->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    m_name = ScreenKit::label(this, "SkinLblName", QString(), {195, 120, 5010, 540});
    m_name->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);

    const QList<QPushButton *> buttons = ScreenKit::addButtons<SpreadsheetImportScreen>(
        this, this,
        {{"Print_Btn", QStringLiteral("انتخاب آزمودني"), {4695, 810, 1905, 855}, &SpreadsheetImportScreen::chooseSubject},
         {"Send_BtnExcel", QStringLiteral("انتخاب فايل اكسل"), {2430, 810, 2160, 855}, &SpreadsheetImportScreen::readWorkbook},
         {"Save_Btn", QStringLiteral("ذخيره"), {1470, 810, 780, 855}, &SpreadsheetImportScreen::save},
         {"Exit_Btn", QStringLiteral("خروج"), {480, 810, 720, 855}, &SpreadsheetImportScreen::reject},
         {"Down_BtnExcel", QStringLiteral("دانلود فايل خام اكسل"), {2100, 2595, 2160, 510}, &SpreadsheetImportScreen::downloadTemplate},
         {"Save_BtnTemplate", QStringLiteral("ذخيره فايل خام اكسل"), {4380, 2595, 2160, 510}, &SpreadsheetImportScreen::saveTemplate}});
    for (QPushButton *button : buttons)
        button->setAutoDefault(false);
    // The indices follow the list above: 1 is the file button and 2 is save.
    m_readFile = buttons.at(1);
    m_save = buttons.at(2);
    // Reading waits for a subject, and saving waits for a read.
    m_readFile->setEnabled(false);
    m_save->setEnabled(false);

    // Opening. The buffer lives in memory only: nothing reads it back from a table.
    ScreenKit::placeScreen(*this, m_ctx.programFolder, kOpeningPlace);
}

void SpreadsheetImportScreen::forgetRead()
{
    m_read.reset();
    m_unsaved = false;
    m_save->setEnabled(false);
}

void SpreadsheetImportScreen::chooseSubject()
{
    // The typed text goes through subjectCode(); an empty result changes nothing, not even the
    // earlier subject.
    const QString code = subjectCode(
        m_ctx.dialogs.inputBox(this, QStringLiteral(" Plese Insert Code "), QStringLiteral("Enter Code ")));
    if (code.isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, Messages::enterSubjectCode());
        return;
    }
    // The code is kept even if the subject turns out not ready. In that case forgetRead() has
    // already disabled save and the file button is disabled below, so nothing can be stored under
    // it.
    m_code = code;
    // Values read for one subject are never saved for another: every choice starts afresh.
    forgetRead();
    QString name, error;
    const TestSubject outcome = prepareTestSubject(m_ctx.store, code, &error, &name);
    // A subject that is not ready clears the name and blocks reading before readyOrSaidWhyNot()
    // decides whether to go on.
    if (outcome != TestSubject::Ready) {
        m_readFile->setEnabled(false);
        m_name->clear();
    }
    if (!readyOrSaidWhyNot(m_ctx.dialogs, this, outcome, error))
        return;
    m_name->setText(name);
    m_readFile->setEnabled(true);
}

void SpreadsheetImportScreen::readWorkbook()
{
    const QString path = m_ctx.dialogs.openFileName(this, QStringLiteral("انتخاب فايل اكسل"), QString(), fileFilter());
    if (path.isEmpty())
        return; // the file dialog cancelled: nothing was asked for
    AnswerFile file;
    {
        // The busy cursor covers only the read, so it is restored before any message appears.
        const BusyCursor busy;
        file = readAnswerFile(path, m_ctx.web);
    }
    switch (file.outcome) {
    case AnswerFile::Outcome::Read:
        break;
    case AnswerFile::Outcome::WrongMarker:
        forgetRead(); // values of two reads never mix
        m_ctx.dialogs.message(this, Messages::wrongMarker(), Messages::wrongMarkerTitle(), Dialogs::Icon::Information);
        return;
    case AnswerFile::Outcome::Unreadable:
        // The details go to the log only; the user sees a general message.
        forgetRead();
        qWarning("%s: %s", qPrintable(path), qPrintable(file.error));
        m_ctx.dialogs.message(this, Messages::unreadableFile(m_ctx.web.site()), Messages::unreadableFileTitle(),
                              Dialogs::Icon::Information);
        return;
    }
    // A good read replaces any earlier one.
    m_read = file;
    m_unsaved = true;
    // Nothing is stored yet: the answers are in the system only after save.
    QString text = QStringLiteral("پاسخ ها خوانده شد؛ براي ثبت، ذخيره را بزنيد");
    // Any items listed by notTakenList() are added to the notice after a blank line.
    if (const QString notTaken = notTakenList(file); !notTaken.isEmpty())
        text += QStringLiteral("\n\n") + notTaken;
    m_ctx.dialogs.message(this, text, Dialogs::autoClosingTitle(), Dialogs::Icon::Information);
    m_save->setEnabled(true);
}

void SpreadsheetImportScreen::save()
{
    // Save stays disabled without a read, so this only guards direct calls.
    if (!m_read)
        return;
    QString error;
    // The 60 answers are written in one transaction: all of them or none.
    if (!storeSheet(m_ctx.store, m_code, m_read->sheet, &error)) {
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::answersNotStored(), error), Messages::errorTitle(),
                              Dialogs::Icon::Critical);
        return;
    }
    // m_read is kept after a successful save, so pressing save again writes the same answers
    // again.
    m_unsaved = false;
    m_ctx.dialogs.message(this, Messages::importedAnswersSaved(), Dialogs::autoClosingTitle(), Dialogs::Icon::Warning);
}

// Any reply other than Yes keeps the dialog open.
void SpreadsheetImportScreen::reject()
{
    // Exit, Esc and the close button: answers read but not stored are not dropped without a word.
    if (m_unsaved
        && m_ctx.dialogs.message(this, QStringLiteral("پاسخ هاي خوانده شده ذخيره نشده اند. بدون ذخيره خارج مي شويد؟"),
                                 Messages::noticeTitle(), Dialogs::Icon::Question, Dialogs::Buttons::YesNoSafe)
               != Dialogs::Answer::Yes)
        return;
    QDialog::reject();
}

void SpreadsheetImportScreen::downloadTemplate()
{
    // Opens the template's web address; nothing is read or written here.
    m_ctx.dialogs.openAddress(m_ctx.web.spreadsheetTemplate());
}

void SpreadsheetImportScreen::saveTemplate()
{
    QString path = m_ctx.dialogs.saveFileName(this, QStringLiteral("ذخيره فايل خام اكسل"),
                                              QDir::home().filePath(QStringLiteral("VELMAR-Excel.xlsx")),
                                              QStringLiteral("xlsx (*.xlsx)"));
    if (path.isEmpty())
        return;
    // A name without the .xlsx suffix, checked ignoring case, gets one: answers becomes
    // answers.xlsx, while A.XLSX is left as it is.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    QString error;
    // The template is written from the store and the web settings; on failure the message names
    // the path and the error.
    if (!AnswerTemplate::write(m_ctx.store, m_ctx.web, path, &error)) {
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::fileNotWritten(path), error), Messages::errorTitle(),
                              Dialogs::Icon::Critical);
        return;
    }
    m_ctx.dialogs.autoClosingMessage(this, Messages::saved());
}

} // namespace velmar
