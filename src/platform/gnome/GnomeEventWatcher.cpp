#include "platform/gnome/GnomeEventWatcher.h"

#include "platform/gnome/GnomeAccessibility.h"
#include "platform/gnome/GnomeScreens.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <utility>

namespace quillamore {

GnomeEventWatcher::GnomeEventWatcher(gnome::ShellBus bus, GnomeScreens& screens, GnomeAccessibility& windows,
                                     Notifications& notifications, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_screens(screens)
    , m_windows(windows)
    , m_notifications(notifications)
    // the same gathering as on X11: a burst of signals makes one comparison
    , m_changes(screens, notifications, std::chrono::milliseconds(300), std::chrono::milliseconds(500)) {

    QDBusConnection c = m_bus.connection();
    using gnome::shellInterface;
    using gnome::shellPath;
    using gnome::shellService;
    c.connect(gnome::displayConfigService, gnome::displayConfigPath, gnome::displayConfigInterface,
              QStringLiteral("MonitorsChanged"), this, SLOT(monitorsChanged()));
    c.connect(gnome::displayConfigService, gnome::displayConfigPath,
              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
              SLOT(displayConfigPropertiesChanged(QString, QVariantMap, QStringList)));
    c.connect(shellService, shellPath, shellInterface, QStringLiteral("MonitorsChanged"), this,
              SLOT(monitorsChanged()));
    c.connect(shellService, shellPath, shellInterface, QStringLiteral("WorkAreasChanged"), this,
              SLOT(workAreasChanged()));
    for (const char* signal : {"WindowOpened", "WindowClosed", "WindowChanged", "FocusChanged"})
        c.connect(shellService, shellPath, shellInterface, QString::fromLatin1(signal), this,
                  SLOT(windowsChanged()));
    c.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
              SLOT(shellOwnerChanged(QString, QString, QString)));

    m_changes.start();
}

void GnomeEventWatcher::monitorsChanged() {
    m_screens.invalidate();
    m_windows.invalidate();
    // mutter takes windows off a monitor it changes, even one that comes back as it was
    m_changes.monitorLeft();
    screensMayHaveChanged();
}

void GnomeEventWatcher::workAreasChanged() {
    screensMayHaveChanged();
}

void GnomeEventWatcher::windowsChanged() {
    m_windows.invalidate();
}

void GnomeEventWatcher::shellOwnerChanged(const QString& name, const QString&, const QString&) {
    if (name != gnome::shellService)
        return;
    // the extension came or went: the windows, and the work areas only it knows, are read again
    m_windows.invalidate();
    screensMayHaveChanged();
}

void GnomeEventWatcher::displayConfigPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                       const QStringList&) {
    if (interface != gnome::displayConfigInterface)
        return;
    const auto it = changed.constFind(QStringLiteral("PowerSaveMode"));
    if (it == changed.cend())
        return;
    bool ok = false;
    const int mode = gnome::plainValue(*it).toInt(&ok);
    if (!ok || mode < 0)
        return; // unknown: power saving is not supported
    const bool on = mode == 0;
    m_power.heard(on, m_notifications);
}

void GnomeEventWatcher::screensMayHaveChanged() {
    m_changes.eventCame();
}

} // namespace quillamore
