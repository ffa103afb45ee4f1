#pragma once

#include "screens/kit/AppContext.h"
#include "screens/kit/ScreenKit.h"

#include <memory>

class QComboBox;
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
};

} // namespace velmar
