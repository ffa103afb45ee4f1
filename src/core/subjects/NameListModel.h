#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>

namespace velmar {

class DataStore;

// A list of the distinct texts of one subjects field (the lookup screen's name choosers): each
// text once, in the order of the first row that holds it, empty texts left out. Read only when
// first wanted, in one pass over the field's index, and kept as one block of UTF-8.
class NameListModel : public QAbstractListModel
{
public:
    NameListModel(const DataStore &store, const QString &field, QObject *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    // Reads the texts unless they are read already. False, with the reason, when the read
    // failed; the list is then empty and is read again next time.
    bool load(QString *error);
    // Drops the texts; the next load() reads them again.
    void forget();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const DataStore &m_store;
    QString m_field;
    bool m_loaded = false;
    QByteArray m_texts;      // every text, one after the other
    QList<qsizetype> m_ends; // where each text ends in m_texts
};

} // namespace velmar
