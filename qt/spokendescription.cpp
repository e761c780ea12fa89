/*
 * Sends the AT-SPI signal for a changed description by hand. It does so only while accessibility
 * is active, the Qt library is older than 6.5, the bridge's connection is up and the widget has an
 * accessible interface.
 */
#include "spokendescription.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QWidget>

namespace {

// The names the bridge gives its connection to the accessibility bus and its objects.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");

bool bridgeSendsTheText()
{
    // Asks the library loaded at run time, not the headers: 6.4.2 gives false, 6.5.0 true.
    return QLibraryInfo::version() >= QVersionNumber(6, 5);
}

} // namespace

void tellDescriptionChanged(QWidget* widget)
{
    if (!QAccessible::isActive() || bridgeSendsTheText())
        return;
    // Finds an existing connection by name and opens none, hence the isConnected() test below.
    QDBusConnection bus(kBridgeConnection);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!bus.isConnected() || !accessible)
        return;
    // The application's root, as the bridge names it in each of its events.
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(kObjectPathPrefix + QStringLiteral("root"));
    application.endStructure();
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPathPrefix + QString::number(QAccessible::uniqueId(accessible)),
                                                     QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("PropertyChange"));
    // The description is wrapped in QDBusVariant so that it travels as a variant, not a plain
    // string.
    signal << QStringLiteral("accessible-description") << 0 << 0
           << QVariant::fromValue(QDBusVariant(accessible->text(QAccessible::Description)))
           << QVariant::fromValue(application);
    bus.send(signal);
}
