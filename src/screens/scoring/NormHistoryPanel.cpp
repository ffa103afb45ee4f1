/*
 * Fills a read-only five-column list with every stored norm table, marks the one in use in bold
 * and selects it, and on request swaps in the chosen table after a Yes/No question. The list is
 * built only on first open: buildContents runs inside the lazy panel, and refresh returns early
 * until the model exists. m_entries is replaced in step with the model's rows, so a selected row's
 * index is also its index into m_entries. A successful swap refreshes the list and emits
 * normsChanged.
 */
#include "screens/scoring/NormHistoryPanel.h"

#include "base/Messages.h"
#include "core/scoring/NormTable.h"
#include "screens/kit/Dialogs.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace velmar {

namespace {

// Index of the source column. It is the only column stretched to take the leftover width, and the
// only one not sized to its contents.
constexpr int kSourceColumn = 1;

// The one text for a table's source, shared by its cell, its tooltip and both messages in
// useChosen.
QString noteOf(const StoredNormTable &table)
{
    return NormSource{table.source, table.provisional}.note();
}

} // namespace

NormHistoryPanel::NormHistoryPanel(AppContext &context, QWidget *parent)
    : LazyPanel(parent)
    , m_ctx(context)
{
    // Stays hidden until its owner opens it; opening runs refresh.
    hide();
}

void NormHistoryPanel::buildContents()
{
    // Laid out by Qt: the caption, the list under it, the two buttons at the foot.
    using ScreenKit::Kind;
    const QList<QWidget *> made = ScreenKit::addControls(
        this, {{Kind::Label, "LblNorms", QStringLiteral("جدول هاي هنجاري که اين مرکز به کار برده است"), {}},
               {Kind::Grid, "LstNorms", {}, {}}});
    auto *caption = static_cast<QLabel *>(made.at(0));
    m_list = static_cast<QTableView *>(made.at(1));
    ScreenKit::nameAfter(caption, m_list);
    // Five columns, one per header label below; refresh fills the rows.
    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("شماره"), QStringLiteral("منبع"), QStringLiteral("تاريخ ساخت"),
                                        QStringLiteral("رديف ها"), QStringLiteral("وضعيت")});
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(kSourceColumn, QHeaderView::Stretch);

    // The close button has no member slot (nullptr), so its click is connected by hand just below.
    const QList<QPushButton *> buttons = ScreenKit::addButtons<NormHistoryPanel>(
        this, this,
        {{"CmdUseNorms", QStringLiteral("استفاده از اين جدول"), {}, &NormHistoryPanel::useChosen},
         {"CmdCloseNorms", QStringLiteral("بستن"), {}, nullptr}});
    for (QPushButton *button : buttons)
        button->setAutoDefault(false);
    connect(buttons.at(1), &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });

    auto *foot = new QHBoxLayout;
    foot->addWidget(buttons.at(0));
    foot->addStretch(1);
    foot->addWidget(buttons.at(1));
    auto *column = new QVBoxLayout(this);
    column->addWidget(caption);
    column->addWidget(m_list, 1);
    column->addLayout(foot);
}

void NormHistoryPanel::refresh()
{
    // Before the first build there is no model or list to fill.
    if (!m_model)
        return;
    QString error;
    QList<NormHistory::Entry> entries;
    // On a failed read the rows and m_entries stay as they were, so they still match each other.
    if (!NormHistory::list(m_ctx.store, &entries, &error)) {
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::readFailed(), error), Messages::errorTitle(),
                              Dialogs::Icon::Critical);
        return;
    }
    // Replaced only after a successful read, just before the rows are rebuilt, so row i of the
    // model is always m_entries[i].
    m_entries = entries;
    m_model->setRowCount(0);
    // -1 means no entry is marked in use; nothing is selected then.
    int inUse = -1;
    for (const NormHistory::Entry &e : std::as_const(m_entries)) {
        QList<QStandardItem *> row{new QStandardItem(QString::number(e.number)), new QStandardItem(noteOf(e.table)),
                                   new QStandardItem(e.madeText()),
                                   new QStandardItem(QString::number(e.table.rows.size())),
                                   new QStandardItem(e.inUse ? QStringLiteral("در حال استفاده") : QString())};
        row.at(kSourceColumn)->setToolTip(noteOf(e.table)); // a long one is cut in the list
        if (e.inUse) {
            // The row count before appendRow is this row's index. If two entries were marked, the
            // later one would be selected.
            inUse = m_model->rowCount();
            for (QStandardItem *item : row) {
                // Starts from the list's own font, so only the weight changes.
                QFont bold = m_list->font();
                bold.setBold(true);
                item->setFont(bold);
            }
        }
        m_model->appendRow(row);
    }
    // Measured now, in the font the skin gave the shown list; the source takes what is left.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (c != kSourceColumn)
            m_list->resizeColumnToContents(c);
    // By the model, not selectRow: that finds its column by the header's place, which a view
    // not laid out yet lacks.
    if (inUse >= 0) {
        m_list->selectionModel()->setCurrentIndex(m_model->index(inUse, 0), QItemSelectionModel::ClearAndSelect
                                                                                 | QItemSelectionModel::Rows);
    }
}

void NormHistoryPanel::useChosen()
{
    // Single selection, so at most one row comes back.
    const QModelIndexList chosen = m_list->selectionModel()->selectedRows();
    if (chosen.isEmpty()) {
        m_ctx.dialogs.message(this, QStringLiteral("جدولي از فهرست انتخاب نشده است."), Messages::errorTitle(),
                              Dialogs::Icon::Warning);
        return;
    }
    // A copy, because refresh below replaces m_entries.
    const NormHistory::Entry entry = m_entries.at(chosen.first().row());
    // Choosing the table already in use is reported, not treated as an error.
    if (entry.inUse) {
        m_ctx.dialogs.message(this, QStringLiteral("اين جدول هم اکنون در حال استفاده است."), Messages::messageTitle(),
                              Dialogs::Icon::Information);
        return;
    }
    // The current table's source is read again from the store for the question text.
    const NormSource current = NormTable::load(m_ctx.store).source();
    const QString question =
        QStringLiteral("جدول هنجار در حال استفاده («%1») با جدول شماره %2 («%3») جايگزين شود؟\n\n"
                       "از آن پس نمره هاي T همه آزمودني ها در نمودار، گزارش و خروجي ها از اين جدول خوانده مي شود؛ "
                       "جدول فعلي در فهرست مي ماند.")
            .arg(current.note())
            .arg(entry.number)
            .arg(noteOf(entry.table));
    // Any answer but Yes, including closing the box, leaves the norms unchanged.
    if (m_ctx.dialogs.message(this, question, Messages::noticeTitle(), Dialogs::Icon::Question, Dialogs::Buttons::YesNoSafe)
        != Dialogs::Answer::Yes)
        return;
    QString error;
    // On Done the list is refreshed so the bold mark moves to the new table, and normsChanged
    // tells listeners.
    switch (NormHistory::use(m_ctx.store, entry.number, &error)) {
    case NormHistory::Use::Done:
        m_ctx.dialogs.message(this, Messages::normsReplaced(noteOf(entry.table)), Messages::messageTitle(),
                              Dialogs::Icon::Information);
        refresh();
        Q_EMIT normsChanged();
        return;
    // Both failures end in the one error message with the store's detail.
    case NormHistory::Use::NoSuchTable:
    case NormHistory::Use::Failed:
        break;
    }
    m_ctx.dialogs.message(this, Messages::withDetail(Messages::normsNotSaved(), error), Messages::errorTitle(),
                          Dialogs::Icon::Critical);
    // Also refreshed after a failure, so the list shows what the store now holds.
    refresh();
}

} // namespace velmar
