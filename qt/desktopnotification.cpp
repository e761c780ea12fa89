/*
 * Shows one desktop notification at a time over the session bus and reports a click on it. The id
 * that the server answers ties the calls together: show passes it on to replace the earlier
 * notification, withdraw closes it, and onActionInvoked compares it with the id clicked. Calls are
 * asynchronous, so the id is known only once the event loop has delivered the reply.
 */
#include "desktopnotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotification::DesktopNotification(QObject* parent)
    : QObject(parent)
{
    QDBusConnection::sessionBus().connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                                          SLOT(onActionInvoked(uint, QString)));
}

void DesktopNotification::show(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The default action is the click on the notification itself.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("kombinace")},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    // An id of 0 asks for a new notification, another id replaces that one. Actions go as pairs of
    // key and label, and -1 leaves the expiry to the server.
    call << QStringLiteral("kombinace") << m_id << QStringLiteral("kombinace") << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Otevřít")} << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        // An error reply leaves the earlier id in place.
        if (reply.isValid())
            m_id = reply.value();
        done->deleteLater();
    });
}

void DesktopNotification::withdraw()
{
    if (m_id == 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("CloseNotification"));
    call << m_id;
    QDBusConnection::sessionBus().asyncCall(call);
    m_id = 0;
}

void DesktopNotification::onActionInvoked(uint id, const QString& action)
{
    // The bus connection does not filter by id, so clicks on other notifications can arrive here
    // too.
    if (id == m_id && m_id != 0 && action == QLatin1String("default"))
        emit clicked();
}
