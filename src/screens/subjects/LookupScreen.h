#pragma once

#include "screens/kit/AppContext.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QTableView;

namespace velmar {

class NameListModel;
class RecordSet;
class SubjectTableModel;

// The subject lookup screen: find a forgotten code by first name, last name or group, delete a
// subject with everything stored for it, print the list of one group.
class LookupScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LookupScreen(AppContext &context, QWidget *parent = nullptr);
    ~LookupScreen() override;

    void deleteSubject();
    void printGroup();

    const SubjectTableModel &grid() const { return *m_model; }
    static QString caption() { return QStringLiteral("کد آزمودني"); }

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Chooser { FirstName, LastName, Group };
    void choose(Chooser chooser, const QString &text);
    void showSubjects();
    void loadNames(QComboBox *chooser, NameListModel *names);
    void forgetNames();
    void clearQuietly(QComboBox *chooser);
    void reportReadFailure(const QString &error);
    // Another workstation changed a subject: the list shows it, or greys one deleted there.
    void changedElsewhere(const QString &table, const QString &code);
    void leave();

    AppContext &m_ctx;
    std::unique_ptr<RecordSet> m_subjects; // Adodc2: the grid's subjects, filtered
    std::pair<QString, QString> m_filter;  // its field and the text chosen; none: every subject
    SubjectTableModel *m_model;
    QTableView *m_grid;          // DataGrid1
    QComboBox *m_firstNames;     // DataCombo6
    QComboBox *m_lastNames;      // DataCombo1
    NameListModel *m_firstNameList;
    NameListModel *m_lastNameList;
    QComboBox *m_group;          // Combo3
    QLineEdit *m_code;           // Text5
};

} // namespace velmar
