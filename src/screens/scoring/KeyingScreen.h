#pragma once

#include "core/scoring/NormTable.h"
#include "core/scoring/SubjectScoring.h"
#include "screens/kit/AppContext.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;

namespace velmar {

class RecordSet;

// The keying screen: asks for a subject, lists unanswered items, adds and stores the five raw
// scores, looks up the T scores and keeps the chosen subject's state for the charts.
class KeyingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit KeyingScreen(AppContext &context, QWidget *parent = nullptr);
    ~KeyingScreen() override;

    void chooseSubject();
    void scoreCouple();
    void viewChart();
    void saveChanges();
    void printAllSubjects();

    // The chosen subject, kept whole until another subject is scored.
    const SubjectScoring &chosen() const { return m_chosen; }
    const QString &chosenCode() const { return m_chosen.code; } // Text5; empty until chosen
    const QStringList &rawScores() const { return m_chosen.raw; }
    const QStringList &tScores() const { return m_chosen.t; }
    const QString &description() const { return m_chosen.description; } // Txtid1

    static QString caption() { return QStringLiteral("کليد گذاري"); }
    static QStringList helpLines();

Q_SIGNALS:
    void closed();
    // The chosen subject's profile, or a couple's, is to be shown; this screen hides meanwhile.
    void chartRequested(const velmar::SubjectScoring &subject);
    void coupleChartRequested(const velmar::SubjectScoring &first, const velmar::SubjectScoring &second);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildSubjectPanel();
    void buildButtons();
    void buildResultsPanel();
    void buildHelpPanel();
    void showHelp();
    void leave();
    void showSubjectRecord();
    // Another workstation changed the chosen subject: its details read again (unless edited
    // here), or the panel greyed with «حذف شد» when it was deleted there.
    void changedElsewhere(const QString &table, const QString &code);
    void showValidity(const ValidityIndicators &validity);
    // How one subject's scoring speaks: its unanswered warning's title and trailing blank, and
    // whether it ends with the success message.
    struct Run {
        QString warningTitle;
        bool warningTrailingBlank;
        bool successMessage;
    };
    // Asks for a code and scores that subject, which becomes the chosen one; nothing when the
    // run stops (no code, no answers row, a failed read).
    std::optional<SubjectScoring> askAndScore(const QString &promptTitle, const Run &run);

    AppContext &m_ctx;
    std::unique_ptr<RecordSet> m_details;  // Adodc3: the subject panel's record
    NormTable m_norms;                     // Adodc8, read once
    QString m_clinicName;                  // Text13

    SubjectScoring m_chosen;

    QFrame *m_subjectPanel;   // Frame5
    QLabel *m_deletedNote;    // LblDeleted: the chosen subject was deleted on another workstation
    QFrame *m_resultsPanel;   // Frame3
    static QString chooseFirstText(); // view chart before a subject is chosen
    QPushButton *m_viewChart; // Command5: enabled while a subject is chosen
    QLabel *m_validity;       // the validity indicators under the results
    QFrame *m_helpPanel;      // Frame2
    QList<QLineEdit *> m_rawBoxes; // TextN … TextC
    QList<QLabel *> m_unansweredNotes; // under each raw score: its unanswered items' count
    QList<QWidget *> m_readingOrder; // Tab's order: rows top to bottom, each right to left
    QList<QPair<QLineEdit *, QString>> m_boundBoxes; // subject panel box, IDE field
    QLineEdit *m_sexBox;      // Text10, locked
    QLineEdit *m_maritalBox;  // Text11, hidden
    QComboBox *m_sexList;     // Combo2
    QComboBox *m_maritalList; // Combo1
};

} // namespace velmar
