/*
 * Relays "changed" signals between workstations that share the database. Each ChangeNotices object
 * on a shared store connects to the subjects connection's driver and subscribes it to one
 * notification channel. A count kept as a dynamic property on the driver lets several objects
 * share that subscription. The first object subscribes, and the destructor of the last
 * unsubscribes. Notifications from the driver's own session are ignored.
 */
#include "core/store/ChangeNotices.h"

#include "core/store/DataStore.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

namespace velmar {

namespace {
// How many objects hear the channel on a driver: the last one to go stops listening.
constexpr char kListeners[] = "velmarChangeListeners";
} // namespace

QString ChangeNotices::channel()
{
    return QStringLiteral("velmar_changes");
}

ChangeNotices::ChangeNotices(const DataStore &store, QObject *parent)
    : QObject(parent)
{
    if (!store.isShared())
        return;
    QSqlDriver *driver = store.connection(StoreFile::Subjects).driver();
    if (!driver)
        return;
    // The count lives on the driver, not on this object, so every ChangeNotices object on the same
    // connection sees the same number.
    const int listeners = driver->property(kListeners).toInt();
    if (listeners == 0 && !driver->subscribedToNotifications().contains(channel())
        && !driver->subscribeToNotification(channel())) {
        qWarning("cannot listen for other workstations' changes: %s", qPrintable(driver->lastError().text()));
        return;
    }
    // This is reached only when the store is shared and a subscription exists or was just made. In
    // every other case m_driver stays null and the destructor does nothing.
    driver->setProperty(kListeners, listeners + 1);
    m_driver = driver;
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
                if (name != channel() || source == QSqlDriver::SelfSource)
                    return;
                const QString text = payload.toString();
                const qsizetype blank = text.indexOf(u' ');
                // The payload is split at its first blank. For example, "a b c" gives "a" and "b
                // c", and a payload with no blank gives the whole text and an empty second string.
                Q_EMIT changed(blank < 0 ? text : text.left(blank), blank < 0 ? QString() : text.mid(blank + 1));
            });
}

ChangeNotices::~ChangeNotices()
{
    if (!m_driver)
        return;
    const int listeners = m_driver->property(kListeners).toInt() - 1;
    m_driver->setProperty(kListeners, listeners);
    // Unsubscribes only when the last listener goes, so the subscription stays for any other
    // object still listening.
    if (listeners <= 0)
        m_driver->unsubscribeFromNotification(channel());
}

} // namespace velmar
