#pragma once

#include "platform/gnome/ShellBus.h"
#include "platform/Notifications.h"
#include "platform/ScreenChanges.h"

#include <QDBusMessage>
#include <QObject>
#include <QTimer>

namespace quillamore {

class GnomeAccessibility;
class GnomeScreens;

// Follows the Shell extension's and mutter's signals on the main thread: monitor and work-area changes
// become screenParametersChanged (or screensBlinked when the screens came back as they were), mutter's
// power saving screensDidSleep and screensDidWake. The windows' signals keep the list of windows current
// (or, from an older extension, make the next read ask afresh), and each burst of them is announced with
// windowsMayHaveChanged; the extension coming or going with accessMayHaveChanged.
class GnomeEventWatcher : public QObject {
    Q_OBJECT
public:
    GnomeEventWatcher(gnome::ShellBus bus, GnomeScreens& screens, GnomeAccessibility& windows,
                      Notifications& notifications, QObject* parent = nullptr);

    // How long signals are gathered before the screens are compared.
    void setSettleInterval(int milliseconds) { m_changes.setSettleInterval(milliseconds); }

private slots:
    void monitorsChanged();
    void workAreasChanged();
    void windowsChanged();
    void windowUpdated(const QDBusMessage& message);
    void windowClosed(const QDBusMessage& message);
    void focusChanged(const QDBusMessage& message);
    void stackingChanged(const QDBusMessage& message);
    void shellOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void displayConfigPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                        const QStringList& invalidated);

private:
    void screensMayHaveChanged();
    // Once the signals queued now are handled, never from inside one.
    void announceWindows();

    gnome::ShellBus m_bus;
    GnomeScreens& m_screens;
    GnomeAccessibility& m_windows;
    Notifications& m_notifications;
    ScreenChanges m_changes;
    ScreenPower m_power;
    QTimer m_announce;
};

} // namespace quillamore
