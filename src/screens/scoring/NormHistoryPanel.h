#pragma once

#include "core/store/NormHistory.h"
#include "screens/kit/AppContext.h"
#include "screens/kit/ScreenKit.h"

class QStandardItemModel;
class QTableView;

namespace velmar {

// "جدول هاي هنجار" in the statistics screen's page's place: every norm table the clinic has used
// (number, source, when it was made, rows, the one in use marked), and «استفاده از اين جدول» to
// put the chosen one in use again after a question whose default is No. It calls what velmar-cli's
// norms history and norms use call.
class NormHistoryPanel : public ScreenKit::LazyPanel
{
    Q_OBJECT
public:
    NormHistoryPanel(AppContext &context, QWidget *parent);

    // The list as the history now holds it, the table in use chosen; nothing before the panel
    // was first opened.
    void refresh();
    void useChosen(); // CmdUseNorms

    const QList<NormHistory::Entry> &entries() const { return m_entries; }

Q_SIGNALS:
    void normsChanged(); // another table is in use
    void closed();       // CmdCloseNorms: the page again

protected:
    void buildContents() override;
    void opened() override { refresh(); }

private:
    AppContext &m_ctx;
    QTableView *m_list = nullptr; // LstNorms
    QStandardItemModel *m_model = nullptr;
    QList<NormHistory::Entry> m_entries;
};

} // namespace velmar
