#pragma once

#include "screens/kit/AppContext.h"
#include "screens/kit/ScreenKit.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmar {

class RecordSet;
struct SubjectDetails;
enum class RegistrationField;

// The main window's registration panel: a new subject's details, a proposed free code, the
// checks in their order, and the subject with its empty answers row written together.
class RegistrationPanel : public ScreenKit::LazyPanel
{
    Q_OBJECT
public:
    RegistrationPanel(AppContext &context, QWidget *mainWindow);
    ~RegistrationPanel() override;

    // Before the panel was ever opened, save() meets empty boxes and says what is missing.
    void save();
    void cancel();

    void ProposeNextCode();

    // «کد ۱۰۰۱ را همکار ديگري ثبت کرد؛ کد ۱۰۰۲ پيشنهاد شد»
    static QString proposedCodeTaken(const QString &taken, const QString &proposal);

Q_SIGNALS:
    void registered();
    void cancelled();

private:
    void buildContents() override;
    // Shown empty with a proposed code; the main window has closed the other panels.
    void opened() override;
    SubjectDetails details() const;
    void copyChoicesToBoundBoxes();
    QWidget *controlFor(RegistrationField field) const;
    // On the shared database, a code another workstation has registered: a proposed one is
    // proposed anew and the user told, a typed one replaced by the next free code only when the
    // user says so. False on the folder's own files, where the refusal stands as it is.
    bool offerAnotherCode(const QString &taken);
    // Another workstation registered code: a proposal still in the box is made anew, and said.
    void registeredElsewhere(const QString &table, const QString &code);

    AppContext &m_ctx;
    std::unique_ptr<RecordSet> m_lookup; // Adodc5: code proposal and the taken-code check; opened
                                         // with the controls, once the store is open
    QLineEdit *m_code = nullptr;        // Text11
    QLineEdit *m_firstName = nullptr;   // Text6
    QLineEdit *m_lastName = nullptr;    // Text4
    QLineEdit *m_age = nullptr;         // Text5
    QLineEdit *m_date = nullptr;        // Text8
    QLineEdit *m_time = nullptr;        // Text9
    QLineEdit *m_education = nullptr;   // Text7
    QComboBox *m_marital = nullptr;     // Combo1, bound through Text15
    QComboBox *m_sex = nullptr;         // Combo2, bound through Text16
    QComboBox *m_group = nullptr;       // Combo3, bound through Text17
    QLineEdit *m_maritalText = nullptr; // Text15
    QLineEdit *m_sexText = nullptr;     // Text16
    QLineEdit *m_groupText = nullptr;   // Text17
    QLabel *m_codeNote = nullptr;       // LblCodeNote: a proposal made anew while the panel was open
    QString m_proposed;                 // the code the panel proposed, as it stands in the box
};

} // namespace velmar
