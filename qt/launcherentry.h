#pragma once

#include <QString>

// The window's run as the taskbar or dock shows it (KDE Plasma's task
// manager, Ubuntu's dock): the launcher-entry signal on the session bus,
// for the application of the installed desktop file. Without a session bus
// nothing is sent.
class LauncherEntry {
public:
    explicit LauncherEntry(const QString& desktopFile);

    // The share of the run done, from 0 to 1.
    void showProgress(double done);
    // No progress shown any more.
    void hideProgress();
    void setUrgent(bool urgent);

private:
    void update(const QVariantMap& properties);

    QString m_application;
    bool m_connected;
};
