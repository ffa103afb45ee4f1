#pragma once

#include "core/capture/AnswerImport.h"
#include "screens/kit/AppContext.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

namespace velmar {

// The spreadsheet import: choose a subject, read a filled answer template (.xlsx, .xls, .ods),
// save its 60 answers keyed into the subject's Answer row. Also hands out the empty template.
class SpreadsheetImportScreen : public QDialog
{
    Q_OBJECT
public:
    explicit SpreadsheetImportScreen(AppContext &context, QWidget *parent = nullptr);

    void chooseSubject();  // Print_Btn
    void readWorkbook();   // Send_BtnExcel
    void save();           // Save_Btn
    void downloadTemplate(); // Down_BtnExcel
    void saveTemplate();   // Save_BtnTemplate
    // Leaving: asks first when answers were read and not stored.
    void reject() override;

    static QString fileFilter() { return QStringLiteral("xlsx (*.xlsx);;xls (*.xls);;ods (*.ods)"); }

private:
    void forgetRead();

    AppContext &m_ctx;
    QString m_code;                  // the code of the last choice
    std::optional<AnswerFile> m_read; // TxtKLID: what the last successful read took, until save
    bool m_unsaved = false;           // read and not yet stored

    QLabel *m_name;          // SkinLblName
    QPushButton *m_readFile; // Send_BtnExcel
    QPushButton *m_save;     // Save_Btn
};

} // namespace velmar
