#pragma once

#include "NormTable.h"
#include "shell/AppContext.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;

namespace velmar {

class RecordSet;

// The keying screen: asks for a subject, lists unanswered items, adds and stores the five raw
// scores, looks up the T scores and keeps the chosen subject's state for the charts.
class FrmkLID : public QWidget
{
    Q_OBJECT
public:
    explicit FrmkLID(AppContext &context, QWidget *parent = nullptr);
    ~FrmkLID() override;

    void chooseSubject();
    void saveChanges();
    void printAllSubjects();

    // The chosen subject's state.
    const QString &chosenCode() const { return m_chosenCode; } // Text5; empty until chosen
    QStringList rawScores() const;                             // as shown in TextN … TextC
    const QStringList &tScores() const { return m_tScores; }   // TxtTN … TxtTC
    const QString &description() const { return m_description; } // Txtid1

    static QString caption() { return QStringLiteral("کليد گذاري"); }
    static QStringList helpLines();

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildSubjectPanel();
    void buildButtons();
    void buildResultsPanel();
    void buildHelpPanel();
    void showSubjectRecord();
    QString subjectField(const QString &field) const;

    AppContext &m_ctx;
    std::unique_ptr<RecordSet> m_answers;  // Adodc2: the chosen subject's answers
    std::unique_ptr<RecordSet> m_details;  // Adodc3: the subject panel's record
    std::unique_ptr<RecordSet> m_rawRow;   // Adodc5: the record the raw scores are written to
    NormTable m_norms;                     // Adodc8, read once
    QString m_clinicName;                  // Text13

    QString m_chosenCode;
    QStringList m_tScores;
    QString m_description;

    QFrame *m_subjectPanel;   // Frame5
    QFrame *m_resultsPanel;   // Frame3
    QFrame *m_helpPanel;      // Frame2
    QList<QLineEdit *> m_rawBoxes; // TextN … TextC
    QList<QPair<QLineEdit *, QString>> m_boundBoxes; // subject panel box, IDE field
    QLineEdit *m_sexBox;      // Text10, locked
    QLineEdit *m_maritalBox;  // Text11, hidden
    QComboBox *m_sexList;     // Combo2
    QComboBox *m_maritalList; // Combo1
};

} // namespace velmar
