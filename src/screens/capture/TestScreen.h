#pragma once

#include "screens/kit/AppContext.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmar {

class RecordSet;

// The on-screen test: a registered subject answers the 60 items one at a time; each answer is
// stored keyed (0..4) in the subject's Answer row. It is opened for a code that the main menu
// has checked; the screen never asks for one.
class TestScreen : public QDialog
{
    Q_OBJECT
public:
    explicit TestScreen(AppContext &context, QWidget *parent = nullptr);
    ~TestScreen() override;

    // Narrows the two record sets to the subject: the opening view with the title, details hidden.
    void prepareFor(const QString &code);
    // prepareFor, the screen shown modal and, once it has closed, back in its opening view.
    void runFor(const QString &code);

    void StoreChosenOption(int option);
    void ShowStoredAnswer();

    static QString caption() { return QStringLiteral("صفحه اجراي تست"); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildOpeningView();
    void buildTestView();
    void buildDetailsPanel();
    void start();
    void counterChanged(const QString &text);
    void showItem(int item);
    void focusOptions();
    void step(int delta);
    bool commitAnswers();
    bool commitDetails();
    void loadDetails();
    bool commitAll();
    void saveAndExit();
    void resetToOpeningView();
    void setCounter(const QString &text);

    AppContext &m_ctx;
    std::unique_ptr<RecordSet> m_answers;  // Adodc2: the subject's Answer row
    std::unique_ptr<RecordSet> m_subjects; // Adodc3: the subject's IDE row
    std::unique_ptr<RecordSet> m_items;    // QU: item texts
    int m_item = 0; // the item on screen; stays while the counter rests at 0

    QLabel *m_title;          // SkinLabel3
    QLabel *m_instructions;   // SkinLabel4
    QLabel *m_legend;         // SkinLabel6
    QPushButton *m_start;     // Command1
    QWidget *m_details;       // Frame1
    QLabel *m_question;       // SkinLbl5
    QLineEdit *m_counter;     // Text6
    QLineEdit *m_value;       // Text12
    QGroupBox *m_options;     // Frame2
    QButtonGroup *m_optionGroup;
    QPushButton *m_back;      // CmdBack
    QPushButton *m_next;      // CmdNext
    QPushButton *m_saveExit;  // Command5
    QList<QPair<QWidget *, QString>> m_boundBoxes; // details panel: box, IDE field
    QComboBox *m_sex = nullptr;     // Combo2
    QComboBox *m_marital = nullptr; // Combo1
};

} // namespace velmar
