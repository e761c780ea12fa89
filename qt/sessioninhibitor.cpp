/*
 * Holds off logout, sleep and shutdown while a run is active, through up to three services asked
 * asynchronously. begin asks the portal and logind; GNOME's session manager is asked only when the
 * portal call fails or its answer refuses. Replies can arrive after the run has ended, so each
 * carries the generation of its begin, and a stale one is released instead of stored. end gives
 * back whatever is held by then.
 */
#include "sessioninhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <functional>

namespace {

// The portal's and GNOME's flags: logging out, and suspending.
constexpr uint kLogout = 1;
// The flags are combined as bits: 1 | 4 sends 5. They are uint because both D-Bus methods expect
// an unsigned argument.
constexpr uint kSuspend = 4;

// Sends the call and hands a valid reply to `answered`; an error is dropped silently. The watcher
// is a child of `owner`, so the callback cannot run after the owner is destroyed. Reply has to be
// named by the caller, as it cannot be deduced from a lambda.
template <typename Reply>
void whenAnswered(QObject* owner, const QDBusConnection& bus, const QDBusMessage& call,
                  std::function<void(const Reply&)> answered)
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [answered](QDBusPendingCallWatcher* done) {
        const Reply reply = *done;
        if (reply.isValid())
            answered(reply);
        done->deleteLater();
    });
}

} // namespace

SessionInhibitor::SessionInhibitor(QObject* parent)
    : QObject(parent)
{
}

SessionInhibitor::~SessionInhibitor()
{
    end();
}

void SessionInhibitor::begin(const QString& reason)
{
    // A second begin during a run changes nothing, and the first reason stays.
    if (m_active)
        return;
    m_active = true;
    m_reason = reason;
    // Both begin and end count up: the first run has generation 1, its end makes it 2, and the
    // next run has 3. A late reply for 1 then matches neither.
    const unsigned generation = ++m_generation;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // The answer comes as a signal of the request object, which may come
        // before the call's reply: the window listens first, on the path the
        // portal makes of the call's token.
        if (!m_listeningToPortal)
            m_listeningToPortal = session.connect(QString(), QString(), QStringLiteral("org.freedesktop.portal.Request"),
                                                  QStringLiteral("Response"), this,
                                                  SLOT(onPortalResponse(uint, QVariantMap, QDBusMessage)));
        // The generation makes the token differ from run to run, so that a late Response to an
        // earlier request has another path.
        const QString token = QStringLiteral("kombinace%1").arg(generation);
        // The portal builds the path from the caller's unique name without its colon and with dots
        // as underscores: for ":1.42" and generation 3 it ends in "request/1_42/kombinace3".
        m_portalExpected = QStringLiteral("/org/freedesktop/portal/desktop/request/")
            + session.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')) + QLatin1Char('/') + token;
        QDBusMessage portal = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
        portal << QString() << (kLogout | kSuspend)
               << QVariantMap{{QStringLiteral("reason"), reason}, {QStringLiteral("handle_token"), token}};
        auto* watcher = new QDBusPendingCallWatcher(session.asyncCall(portal), this);
        // This does not go through whenAnswered, because here an error reply matters too: it leads
        // to the session manager.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* done) {
            const QDBusPendingReply<QDBusObjectPath> reply = *done;
            done->deleteLater();
            if (reply.isValid()) {
                // If the run ended while the call was on its way, end had no handle to close, so
                // the request is closed here.
                if (generation == m_generation && m_active)
                    m_portalHandle = reply.value().path();
                else
                    releasePortal(reply.value().path());
                return;
            }
            // No portal: GNOME's session manager, where there is one.
            if (generation == m_generation && m_active)
                inhibitThroughSessionManager(generation);
        });
    }
    // The system bus is reached with the first run, not as the window opens.
    QDBusConnection system = QDBusConnection::systemBus();
    // Connected once for the object's lifetime; connecting again with each run would call
    // onPrepare several times for one signal.
    if (system.isConnected() && !m_listening) {
        m_listening = true;
        for (const char* signal : {"PrepareForShutdown", "PrepareForSleep"})
            system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(signal), this,
                           SLOT(onPrepare(bool)));
    }
    if (system.isConnected()) {
        QDBusMessage logind = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        // The "delay" mode only postpones shutdown and sleep, for a time that logind limits, while
        // the descriptor it returns stays open.
        logind << QStringLiteral("shutdown:sleep") << QStringLiteral("kombinace") << reason << QStringLiteral("delay");
        whenAnswered<QDBusPendingReply<QDBusUnixFileDescriptor>>(
            this, system, logind, [this, generation](const QDBusPendingReply<QDBusUnixFileDescriptor>& fd) {
                // A descriptor let go (an ended run's) ends its delay.
                if (generation == m_generation && m_active)
                    m_delay = fd.value();
            });
    }
}

void SessionInhibitor::onPortalResponse(uint response, const QVariantMap&, const QDBusMessage& message)
{
    const QString path = message.path();
    // The signal is connected for any sender and path, so the path decides whether the answer
    // belongs to this run. Both the expected and the named path are checked, since the Response
    // may come before the reply that names the handle.
    if (!m_active || path.isEmpty() || (path != m_portalExpected && path != m_portalHandle))
        return;
    if (response == 0)
        return;
    // Refused: the request is over, and the session manager is asked instead.
    m_portalExpected.clear();
    // With both paths cleared, a repeated Response no longer matches, and end does not close a
    // request that is already over.
    m_portalHandle.clear();
    if (m_sessionCookie == 0)
        inhibitThroughSessionManager(m_generation);
}

// The fallback for a missing or refusing portal. It reuses the reason kept by begin, and the
// cookie in the reply is what Uninhibit needs later.
void SessionInhibitor::inhibitThroughSessionManager(unsigned generation)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    QDBusMessage gnome = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Inhibit"));
    // The 0 stands where the method takes the id of a top-level X window: none is named.
    gnome << QStringLiteral("kombinace") << uint(0) << m_reason << (kLogout | kSuspend);
    whenAnswered<QDBusPendingReply<uint>>(this, session, gnome, [this, generation](const QDBusPendingReply<uint>& cookie) {
        if (generation == m_generation && m_active)
            m_sessionCookie = cookie.value();
        else
            releaseSessionManager(cookie.value());
    });
}

// Safe to call repeatedly: without an active run it returns at once, and the destructor relies on
// that.
void SessionInhibitor::end()
{
    if (!m_active)
        return;
    m_active = false;
    // From here on, replies still on their way count as stale and release what they bring.
    ++m_generation;
    m_portalExpected.clear();
    if (!m_portalHandle.isEmpty())
        releasePortal(std::exchange(m_portalHandle, QString()));
    if (m_sessionCookie != 0)
        releaseSessionManager(std::exchange(m_sessionCookie, 0u));
    // Assigning an empty descriptor lets go of the held one; once its last copy is closed, logind
    // ends the delay.
    m_delay = QDBusUnixFileDescriptor();
}

void SessionInhibitor::releasePortal(const QString& handle)
{
    QDBusMessage close = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), handle,
                                                        QStringLiteral("org.freedesktop.portal.Request"),
                                                        QStringLiteral("Close"));
    QDBusConnection::sessionBus().asyncCall(close);
}

void SessionInhibitor::releaseSessionManager(uint cookie)
{
    QDBusMessage uninhibit = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit"));
    uninhibit << cookie;
    QDBusConnection::sessionBus().asyncCall(uninhibit);
}

// logind sends true before the shutdown or sleep and false afterwards, for instance on waking;
// only the first concerns a run.
void SessionInhibitor::onPrepare(bool coming)
{
    if (coming && m_active)
        emit shutdownComing();
}
