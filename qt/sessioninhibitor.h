#pragma once

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QVariantMap>

// While a run writes its file, the end of the session and sleep wait for it,
// the desktop's own way: the portal's Inhibit (org.freedesktop.portal.Inhibit,
// every desktop with xdg-desktop-portal), else, where there is no portal or
// its answer refuses (a backend that inhibits only idleness), GNOME's session
// manager (org.gnome.SessionManager.Inhibit), which both ask the user before
// a logout and say `reason`; and logind's delay inhibitor for shutdown and sleep, which
// holds them until the run has stopped on a whole line (shutdownComing).
// Without those services nothing is asked; every call is answered later, so
// that the run never waits for the bus.
class SessionInhibitor : public QObject {
    Q_OBJECT

public:
    explicit SessionInhibitor(QObject* parent = nullptr);
    ~SessionInhibitor() override;

    void begin(const QString& reason);
    void end();

signals:
    // The system is about to shut down or sleep: the run is to stop now.
    void shutdownComing();

private slots:
    void onPrepare(bool coming);
    // The portal's answer to an Inhibit request (0: granted).
    void onPortalResponse(uint response, const QVariantMap& results, const QDBusMessage& message);

private:
    void inhibitThroughSessionManager(unsigned generation);
    void releasePortal(const QString& handle);
    void releaseSessionManager(uint cookie);

    // Which begin() an answer belongs to; an answer to an ended one is let go at once.
    unsigned m_generation = 0;
    bool m_active = false;
    // Whether logind's PrepareForShutdown and PrepareForSleep reach onPrepare.
    bool m_listening = false;
    bool m_listeningToPortal = false;
    QString m_reason;
    // The request object the portal answers on: the one asked for with the
    // call's token, and the one its reply named (older portals choose their own).
    QString m_portalExpected;
    QString m_portalHandle;
    uint m_sessionCookie = 0;
    QDBusUnixFileDescriptor m_delay;
};
