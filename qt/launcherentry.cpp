/*
 * Broadcasts run progress and urgency as D-Bus signals: each public method builds a small property
 * map, and update() puts the application's URI before it and sends it.
 */
#include "launcherentry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

LauncherEntry::LauncherEntry(const QString& desktopFile)
    : m_application(QStringLiteral("application://") + desktopFile)
    , m_connected(QDBusConnection::sessionBus().isConnected())
{
}

void LauncherEntry::showProgress(double done)
{
    update({{QStringLiteral("progress"), done}, {QStringLiteral("progress-visible"), true}});
}

void LauncherEntry::hideProgress()
{
    update({{QStringLiteral("progress"), 0.0}, {QStringLiteral("progress-visible"), false}});
}

void LauncherEntry::setUrgent(bool urgent)
{
    update({{QStringLiteral("urgent"), urgent}});
}

void LauncherEntry::update(const QVariantMap& properties)
{
    // The constructor reads this state once, so without a bus each call ends here.
    if (!m_connected)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/cz/kombinace/kombinace"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    // The order fixes the signature sa{sv}: URI string first, then the map of variants.
    signal << m_application << properties;
    QDBusConnection::sessionBus().send(signal);
}
