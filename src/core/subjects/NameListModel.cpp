/*
 * Reads the distinct non-empty texts of one IDE field in a single ordered query and keeps, for
 * each exact text, the lowest rowid holding it. The kept texts are stored in rowid order as one
 * UTF-8 block plus end offsets. load() fills the model once until forget() clears it, and data()
 * cuts a row's text out of the block when asked.
 */
#include "core/subjects/NameListModel.h"

#include "core/store/DataStore.h"
#include "core/store/SqlDialect.h"
#include "core/store/SqliteStatement.h"

#include <algorithm>
#include <vector>

namespace velmar {

namespace {

// Equal as SQLite's NOCASE compares: ASCII letters without regard to case, all else exactly.
bool equalIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    // Bytes are compared, so only ASCII letters fold: the bytes of a multibyte UTF-8 letter must
    // match exactly, and texts of different byte length never match.
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace

NameListModel::NameListModel(const DataStore &store, const QString &field, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_field(field)
{
}

bool NameListModel::load(QString *error)
{
    if (m_loaded)
        return true;
    // The field's index (NOCASE) hands the texts over grouped, each group in stored order, so
    // a text's first row comes with its first appearance; only the first ones are kept, then
    // put back in stored order.
    const QSqlDatabase db = m_store.connection(Schema::fileOf(Tables::IDE));
    SqliteStatement q(db, QStringLiteral("SELECT %1, rowid FROM %2 ORDER BY %3, rowid")
                              .arg(quotedIdentifier(m_field), quotedIdentifier(Tables::IDE),
                                   SqlDialect::noCase(db, quotedIdentifier(m_field))));
    struct First {
        qint64 rowid;
        qsizetype start;
        qsizetype size;
    };
    std::vector<First> firsts;
    QByteArray pool;
    std::vector<std::size_t> group; // the texts kept of the current NOCASE group
    const auto text = [&](std::size_t i) { return QByteArrayView(pool).sliced(firsts[i].start, firsts[i].size); };
    // Example: a NOCASE group arrives by rowid as Ali(2), ALI(3), Ali(7); Ali and ALI are both
    // kept with rowids 2 and 3, and Ali(7) is skipped because the group already holds it.
    while (q.next()) {
        const QByteArrayView name = q.text(0);
        // Comparing with the last kept text first skips a run of one exact text without searching
        // the group.
        if (name.isEmpty() || (!group.empty() && text(group.back()) == name))
            continue;
        if (group.empty() || !equalIgnoringAsciiCase(text(group.front()), name))
            group.clear();
        else if (std::any_of(group.begin(), group.end(), [&](std::size_t i) { return text(i) == name; }))
            continue;
        group.push_back(firsts.size());
        firsts.push_back({q.integer(1), pool.size(), name.size()});
        pool.append(name.data(), name.size());
    }
    // On failure m_loaded stays false and no reset happens, so the next load() queries again.
    if (q.failed()) {
        *error = q.error();
        return false;
    }
    std::sort(firsts.begin(), firsts.end(), [](const First &a, const First &b) { return a.rowid < b.rowid; });
    beginResetModel();
    m_texts.clear();
    m_texts.reserve(pool.size());
    m_ends.clear();
    m_ends.reserve(qsizetype(firsts.size()));
    for (const First &f : firsts) {
        m_texts.append(pool.constData() + f.start, f.size);
        m_ends << m_texts.size();
    }
    m_loaded = true;
    endResetModel();
    return true;
}

// Clearing inside a model reset makes attached views drop their rows at once.
void NameListModel::forget()
{
    beginResetModel();
    m_texts.clear();
    m_ends.clear();
    m_loaded = false;
    endResetModel();
}

int NameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ends.size());
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || index.row() >= m_ends.size())
        return {};
    // m_ends holds running end offsets: the texts "ab" and "cde" give m_ends {2, 5}, so row 1
    // spans bytes 2 to 5 of m_texts.
    const qsizetype start = index.row() == 0 ? 0 : m_ends.at(index.row() - 1);
    return QString::fromUtf8(m_texts.constData() + start, m_ends.at(index.row()) - start);
}

} // namespace velmar
