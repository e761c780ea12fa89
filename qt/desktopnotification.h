#pragma once

#include <QObject>
#include <QString>

// A notification of the desktop (org.freedesktop.Notifications on the session
// bus: GNOME Shell, KDE Plasma, mako, dunst): the end of a run that the user
// did not watch, which opens the window when it is clicked. Without a session
// bus or a notification server nothing is shown.
class DesktopNotification : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotification(QObject* parent = nullptr);

    // Shows `summary` and `body` in place of the notification shown before, if any.
    void show(const QString& summary, const QString& body);
    // Takes the notification shown back, if it is still there.
    void withdraw();

signals:
    // The user clicked the notification.
    void clicked();

private slots:
    void onActionInvoked(uint id, const QString& action);

private:
    uint m_id = 0;
};
