#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QSqlDriver;

namespace velmar {

class DataStore;

// What other workstations write to the shared database, as they tell it on the channel
// velmar_changes: each notice names the table and the subject's code ("IDE 1001"). Listens on
// the store's shared connection (one LISTEN however many objects hear it); on the folder's own
// files there is no other workstation and nothing is heard. A notice this workstation's own
// connection sent is not passed on: its screens know what they wrote.
class ChangeNotices : public QObject
{
    Q_OBJECT
public:
    static QString channel();

    explicit ChangeNotices(const DataStore &store, QObject *parent = nullptr);
    ~ChangeNotices() override;

Q_SIGNALS:
    // code is empty when the notice named only a table.
    void changed(const QString &table, const QString &code);

private:
    QPointer<QSqlDriver> m_driver;
};

} // namespace velmar
