#pragma once

#include "screens/kit/AppContext.h"

#include <QDialog>

#include <memory>

class QFrame;
class QKeyEvent;
class QLineEdit;

namespace velmar {

class RecordSet;

// Answer-sheet entry: the user types a paper sheet, one sheet digit (0 to 5) per item, into a
// grid of 60 boxes; each digit is stored at once as the keyed answer the on-screen test would
// store. Choosing a subject shows its stored answers as sheet digits again.
class AnswerSheetScreen : public QDialog
{
    Q_OBJECT
public:
    explicit AnswerSheetScreen(AppContext &context, QWidget *parent = nullptr);
    ~AnswerSheetScreen() override;

    void chooseSubject(); // Command3, or Enter in the code box
    void save();          // Command1

    // Entries typed since the last commit; 20 commit them.
    static constexpr int kEntriesPerCommit = 20;

public Q_SLOTS:
    // Exit, Esc and the close box: what is typed and not yet written is written first; a
    // write that fails keeps the screen open with it.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Loading: stored values turn into sheet digits. Typing: sheet digits turn into stored values.
    enum class Mode { Loading, Typing };

    void buildGrid();
    bool entryKey(int item, QKeyEvent *key);
    void entryChanged(int item);
    void storedChanged(int item);
    void focusEntry(int item);
    void countEntry();
    bool commitAnswers();

    AppContext &m_ctx;
    std::unique_ptr<RecordSet> m_answers; // the chosen subject's Answer row
    Mode m_mode = Mode::Loading;
    int m_entries = 0;                    // Text13: handled entries since the last commit
    bool m_exitRefused = false;           // an exit was refused since the last commit that worked

    QFrame *m_grid;                  // Frame1
    QList<QLineEdit *> m_typed;      // Txt1(1..60): sheet digits
    QList<QLineEdit *> m_stored;     // Txt2(1..60), hidden: stored (keyed) values
    QLineEdit *m_name;               // Text10
    QLineEdit *m_code;               // Text4
};

} // namespace velmar
