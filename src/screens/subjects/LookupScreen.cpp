#include "screens/subjects/LookupScreen.h"

#include "base/Messages.h"
#include "core/reports/ReportLayouts.h"
#include "core/settings/ClinicDetails.h"
#include "core/store/ChangeNotices.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "core/store/SharedDatabase.h"
#include "core/subjects/NameListModel.h"
#include "core/subjects/Registration.h"
#include "core/subjects/SubjectDeletion.h"
#include "core/subjects/SubjectTableModel.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/ScreenKit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QColor>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

#include <functional>
#include <tuple>

namespace velmar {

namespace {

// A name chooser fills its list when it is first used (a key typed into it, or its list opened),
// not when the screen opens nor when focus merely passes through it: with many subjects the
// lists are long, and the screen opens with focus on the first chooser.
class NameChooser : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforeUse;

    void showPopup() override
    {
        use();
        QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        use(); // before the key, so that completion already sees the names
        QComboBox::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        use();
        QComboBox::inputMethodEvent(event);
    }

private:
    void use()
    {
        if (beforeUse)
            beforeUse();
    }
};

// The grid's rows as the model gives them, those of subjects deleted on another workstation greyed.
class GreyedWhenDeleted final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Grey, still readable on the grid's white (4.9:1).
    static QColor deletedRowColour() { return QColor(112, 112, 112); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ForegroundRole && static_cast<const SubjectTableModel *>(sourceModel())->isMarkedDeleted(index.row()))
            return deletedRowColour();
        return QIdentityProxyModel::data(index, role);
    }
};

using ScreenKit::Control;
using ScreenKit::Kind;

// The grid and its caption.
const Control kGridCaption{Kind::Label, "DataGrid1Caption", QStringLiteral("مشخصات آزمودني"), {300, 720, 6255, 405}};
const Control kGrid{Kind::Grid, "DataGrid1", {}, {300, 1125, 6255, 6330}};

// The three choosers, each with its caption to its right.
struct ChooserRows {
    Control list, caption;
};
ChooserRows chooserAt(const char *name, int top, const QString &caption)
{
    return {{Kind::List, name, {}, {6840, top, 2220, 405}}, {Kind::Label, "", caption, {9105, top, 1260, 405}}};
}
const ChooserRows kFirstNames = chooserAt("DataCombo6", 1140, QStringLiteral(" :نام "));
const ChooserRows kLastNames = chooserAt("DataCombo1", 1620, QStringLiteral(" :نام خانوادگي"));
const ChooserRows kGroups = chooserAt("Combo3", 2100, QStringLiteral(" :گروه"));

// The deletion box: a caption over the code box, and its button.
const QList<Control> kDeletion = {
    {Kind::Group, "Frame1", QStringLiteral("حذف کردن آزمودني"), {6840, 3240, 3390, 2100}},
    {Kind::Label, "", QStringLiteral("کد آزمودني را وارد کنيد"), {120, 420, 3150, 405}, "Frame1"},
    {Kind::LineEdit, "Text5", {}, {945, 900, 1500, 435}, "Frame1"},
};

QComboBox *chooser(QComboBox *list, const ChooserRows &rows)
{
    ScreenKit::place(list, rows.list);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    auto *caption = ScreenKit::add<QLabel>(list->parentWidget(), rows.caption);
    caption->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    ScreenKit::nameAfter(caption, list);
    return list;
}

} // namespace

LookupScreen::LookupScreen(AppContext &context, QWidget *parent)
    : QWidget(parent, ScreenKit::kFixedWindowFlags)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("FrmCode"));
    setWindowTitle(caption());
    setFixedSize(Twips::size(10455, 8055));
    setFont(ScreenKit::captionFont());

    auto *gridCaption = ScreenKit::add<QLabel>(this, kGridCaption);
    gridCaption->setAlignment(Qt::AlignCenter);
    m_model = new SubjectTableModel(this);
    m_grid = ScreenKit::add<QTableView>(this, kGrid);
    auto *shown = new GreyedWhenDeleted(this);
    shown->setSourceModel(m_model);
    m_grid->setModel(shown);
    ScreenKit::nameAfter(gridCaption, m_grid);
    connect(m_model, &SubjectTableModel::readFailed, this, &LookupScreen::reportReadFailure, Qt::QueuedConnection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setDefaultSectionSize(24);

    m_firstNameList = new NameListModel(m_ctx.store, Fields::FName, this);
    m_lastNameList = new NameListModel(m_ctx.store, Fields::LName, this);
    for (auto [list, names, rows] : {std::tuple{&m_firstNames, m_firstNameList, &kFirstNames},
                                     std::tuple{&m_lastNames, m_lastNameList, &kLastNames}}) {
        auto *made = new NameChooser(this);
        chooser(made, *rows);
        made->setModel(names);
        // Every entry is one line of one font: the popup need not measure each of thousands.
        if (auto *view = qobject_cast<QListView *>(made->view()))
            view->setUniformItemSizes(true);
        made->beforeUse = [this, made, names = names] { loadNames(made, names); };
        *list = made;
    }
    m_group = chooser(new QComboBox(this), kGroups);
    m_group->addItems(Registration::groupTexts());
    m_group->setCurrentIndex(-1);
    connect(m_firstNames, &QComboBox::editTextChanged, this, [this](const QString &t) { choose(Chooser::FirstName, t); });
    connect(m_lastNames, &QComboBox::editTextChanged, this, [this](const QString &t) { choose(Chooser::LastName, t); });
    connect(m_group, &QComboBox::editTextChanged, this, [this](const QString &t) { choose(Chooser::Group, t); });

    const QList<QWidget *> deletionControls = ScreenKit::addControls(this, kDeletion);
    QWidget *deletion = deletionControls.at(0);
    auto *prompt = static_cast<QLabel *>(deletionControls.at(1));
    prompt->setAlignment(Qt::AlignCenter);
    m_code = static_cast<QLineEdit *>(deletionControls.at(2));
    m_code->setAlignment(Qt::AlignCenter);
    ScreenKit::nameAfter(prompt, m_code);
    connect(m_code, &QLineEdit::returnPressed, this, &LookupScreen::deleteSubject);
    ScreenKit::addButtons<LookupScreen>(this, deletion,
                                   {{"Command2", QStringLiteral("حذف "), {1020, 1440, 1350, 480}, &LookupScreen::deleteSubject}});
    const QList<QPushButton *> buttons = ScreenKit::addButtons<LookupScreen>(
        this, this,
        {{"Command1", QStringLiteral("پرينت بر اساس گروه"), {7440, 6000, 2460, 495}, &LookupScreen::printGroup},
         {"Command6", QStringLiteral("خروج"), {7860, 6780, 1620, 495}, &LookupScreen::leave}});
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, buttons.last(), &QPushButton::click);

    // Tab in reading order: the choosers and the deletion box on the right, then the grid; the
    // screen opens on the first chooser.
    const QList<QWidget *> readingOrder{m_firstNames, m_lastNames, m_group, m_code,
                                        findChild<QWidget *>(QStringLiteral("Command2")), buttons.first(),
                                        buttons.last(), m_grid};
    for (qsizetype i = 1; i < readingOrder.size(); ++i)
        setTabOrder(readingOrder.at(i - 1), readingOrder.at(i));
    m_firstNames->setFocus();

    // Load.
    ScreenKit::placeScreen(*this, m_ctx.programFolder);
    m_subjects = std::make_unique<RecordSet>(m_ctx.store, Tables::IDE);
    showSubjects();
    connect(new ChangeNotices(m_ctx.store, this), &ChangeNotices::changed, this, &LookupScreen::changedElsewhere);
    // A station whose role only reads is not offered the deletion.
    deletion->setEnabled(!onlyReads(m_ctx.store));
}

void LookupScreen::changedElsewhere(const QString &table, const QString &code)
{
    if (table != Tables::IDE)
        return;
    forgetNames(); // read again when next used
    RecordSet registered(m_ctx.store, Tables::IDE);
    registered.select(Fields::Code, code);
    if (registered.readFailed())
        return; // the list stays as it is; the next read says what is wrong
    if (registered.isEmpty() && !code.isEmpty() && m_model->markDeleted(code))
        return;
    if (m_filter.first.isEmpty())
        m_subjects->refresh();
    else
        m_subjects->selectFolded(m_filter.first, m_filter.second);
    showSubjects();
}

LookupScreen::~LookupScreen() = default;

void LookupScreen::leave()
{
    close();
}

void LookupScreen::showSubjects()
{
    if (!m_model->show(*m_subjects))
        reportReadFailure(m_subjects->lastError());
}

void LookupScreen::reportReadFailure(const QString &error)
{
    m_ctx.dialogs.message(this, Messages::withDetail(Messages::readFailed(), error), Messages::errorTitle(),
                          Dialogs::Icon::Critical);
}

void LookupScreen::loadNames(QComboBox *list, NameListModel *names)
{
    if (names->isLoaded())
        return;
    // Filling the list is not a choice: the chooser keeps its text and applies nothing.
    const QSignalBlocker quiet(list);
    const QString text = list->currentText();
    QString error;
    const bool read = names->load(&error);
    list->setCurrentIndex(-1);
    list->setEditText(text);
    if (!read)
        reportReadFailure(error);
}

void LookupScreen::forgetNames()
{
    for (auto [list, names] : {std::pair{m_firstNames, m_firstNameList}, std::pair{m_lastNames, m_lastNameList}}) {
        const QSignalBlocker quiet(list);
        names->forget();
    }
}

void LookupScreen::clearQuietly(QComboBox *list)
{
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(-1);
    list->clearEditText();
}

void LookupScreen::choose(Chooser chooser, const QString &text)
{
    if (text.isEmpty())
        return; // emptying a chooser is not a choice
    // Each filter replaces the last; the other choosers are emptied. A name typed on a Persian
    // keyboard finds the same name stored with Arabic letters.
    switch (chooser) {
    case Chooser::FirstName:
        m_filter = {Fields::FName, text};
        m_subjects->selectFolded(Fields::FName, text);
        showSubjects();
        clearQuietly(m_lastNames);
        clearQuietly(m_group);
        break;
    case Chooser::LastName:
        clearQuietly(m_firstNames);
        clearQuietly(m_group);
        m_filter = {Fields::LName, text};
        m_subjects->selectFolded(Fields::LName, text);
        showSubjects();
        break;
    case Chooser::Group:
        clearQuietly(m_firstNames);
        clearQuietly(m_lastNames);
        m_filter = {Fields::Group, text};
        m_subjects->selectFolded(Fields::Group, text);
        showSubjects();
        break;
    }
}

void LookupScreen::deleteSubject()
{
    const QString code = subjectCode(m_code->text());
    if (code.isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, Messages::enterSubjectCode());
        return;
    }
    RecordSet registered(m_ctx.store, Tables::IDE);
    registered.select(Fields::Code, code);
    if (registered.readFailed()) {
        reportReadFailure(registered.lastError());
        return;
    }
    if (registered.isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, Messages::noSubjectWithCode());
        return;
    }
    const auto answer = m_ctx.dialogs.message(this, QStringLiteral("آيا براي حذف کردن مطمئن هستيد؟"),
                                              QStringLiteral("حذف آزمودني"), Dialogs::Icon::Question,
                                              Dialogs::Buttons::YesNoSafe);
    // No deletes nothing, and the grid and the group print keep what the choosers show.
    if (answer != Dialogs::Answer::Yes)
        return;
    QString error;
    switch (velmar::deleteSubject(m_ctx.store, code, &error)) {
    case DeletionResult::Deleted:
        m_ctx.dialogs.autoClosingMessage(this, Messages::deleted());
        m_code->clear();
        m_code->setFocus();
        m_subjects->refresh(); // drops any filter: every remaining subject
        m_filter = {};
        showSubjects();
        forgetNames(); // read again when next used
        // The choosers no longer describe the grid; a group print must choose its group again.
        for (QComboBox *list : {m_firstNames, m_lastNames, m_group})
            clearQuietly(list);
        break;
    case DeletionResult::NotFound:
        m_ctx.dialogs.autoClosingMessage(this, Messages::noSubjectWithCode());
        break;
    case DeletionResult::Failed:
        // Nothing was deleted: the three rows go together or not at all.
        m_ctx.dialogs.message(this, error, QStringLiteral("Error"), Dialogs::Icon::Warning);
        break;
    }
}

void LookupScreen::printGroup()
{
    if (m_group->currentText().isEmpty()) {
        m_ctx.dialogs.autoClosingMessage(this, QStringLiteral("شما بايد گروه آزمودني مورد نظر را انتخاب كنيد"));
        return;
    }
    // What the grid shows: the subjects of the chosen group.
    const QList<QStringList> listed = m_subjects->rows(ReportLayouts::groupListFields());
    if (m_subjects->readFailed()) {
        reportReadFailure(m_subjects->lastError());
        return;
    }
    ReportLayout report = ReportLayouts::groupListLayout();
    ReportLayouts::fillGroupList(report, listed, loadClinicData(m_ctx.store, m_ctx.programFolder));
    m_ctx.dialogs.showReport(this, report);
}

void LookupScreen::closeEvent(QCloseEvent *event)
{
    Q_EMIT closed(); // the main window comes back, with its start-up, before this one goes
    QWidget::closeEvent(event);
}

} // namespace velmar
