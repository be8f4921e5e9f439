/*
 * Turns D-Bus signals from mutter, the Shell extension and the bus itself into updates of the
 * shared screens and windows objects, and then into notifications. The constructor makes the
 * subscriptions; after that, the slots run as signals arrive. A window slot first feeds or
 * invalidates the list in m_windows and then asks for an announcement, which goes out later from a
 * zero-length timer. Monitor and work-area slots pass through screensMayHaveChanged, which tells
 * m_screens before m_changes starts counting the event.
 */
#include "platform/gnome/GnomeEventWatcher.h"

#include "platform/gnome/GnomeAccessibility.h"
#include "platform/gnome/GnomeScreens.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <utility>

namespace quillamore {

// The screens, windows and notifications are held by reference, so they must outlive this watcher.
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
    // SLOT signatures are matched as text at run time: renaming a slot or changing its parameters
    // has to be repeated here, as the compiler will not notice.
    c.connect(gnome::displayConfigService, gnome::displayConfigPath, gnome::displayConfigInterface,
              QStringLiteral("MonitorsChanged"), this, SLOT(monitorsChanged()));
    c.connect(gnome::displayConfigService, gnome::displayConfigPath,
              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
              SLOT(displayConfigPropertiesChanged(QString, QVariantMap, QStringList)));
    c.connect(shellService, shellPath, shellInterface, QStringLiteral("MonitorsChanged"), this,
              SLOT(monitorsChanged()));
    c.connect(shellService, shellPath, shellInterface, QStringLiteral("WorkAreasChanged"), this,
              SLOT(workAreasChanged()));
    // Both signals share a slot that takes no arguments, because it only needs to know that
    // something happened.
    for (const char* signal : {"WindowOpened", "WindowChanged"})
        c.connect(shellService, shellPath, shellInterface, QString::fromLatin1(signal), this,
                  SLOT(windowsChanged()));
    // Slots taking a QDBusMessage get the whole message, so they check the arguments themselves
    // and can fall back to a fresh read.
    c.connect(shellService, shellPath, shellInterface, QStringLiteral("WindowUpdated"), this,
              SLOT(windowUpdated(QDBusMessage)));
    c.connect(shellService, shellPath, shellInterface, QStringLiteral("WindowClosed"), this,
              SLOT(windowClosed(QDBusMessage)));
    c.connect(shellService, shellPath, shellInterface, QStringLiteral("FocusChanged"), this,
              SLOT(focusChanged(QDBusMessage)));
    c.connect(shellService, shellPath, shellInterface, QStringLiteral("StackingChanged"), this,
              SLOT(stackingChanged(QDBusMessage)));
    // This reports owner changes for every name on the bus; the slot picks out the Shell service.
    c.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
              SLOT(shellOwnerChanged(QString, QString, QString)));

    m_announce.setSingleShot(true);
    m_announce.setInterval(0);
    connect(&m_announce, &QTimer::timeout, &m_notifications, &Notifications::windowsMayHaveChanged);

    m_changes.start();
}

// Mutter and the extension are both subscribed to this slot, so one monitor change may run it
// twice; the second run repeats the invalidation but joins an announcement still pending.
void GnomeEventWatcher::monitorsChanged() {
    m_screens.invalidate();
    m_windows.invalidate();
    announceWindows();
    // mutter takes windows off a monitor it changes, even one that comes back as it was
    m_changes.monitorLeft();
    screensMayHaveChanged();
}

// The window list is not invalidated here, only announced.
void GnomeEventWatcher::workAreasChanged() {
    screensMayHaveChanged();
    announceWindows();
}

void GnomeEventWatcher::windowsChanged() {
    // from version 2 on, WindowUpdated came just before with what changed
    if (!m_windows.keepsCurrent())
        m_windows.invalidate();
    announceWindows();
}

void GnomeEventWatcher::windowUpdated(const QDBusMessage& message) {
    const QVariant entry = gnome::plainValue(message.arguments().value(0));
    const auto window =
        entry.typeId() == QMetaType::QVariantMap ? gnome::shellWindow(entry.toMap()) : std::nullopt;
    // Without a map that shellWindow accepts there is no telling which window changed, so the
    // whole list is given up.
    if (window)
        m_windows.windowUpdated(*window);
    else
        m_windows.invalidate(); // a reading we cannot take: the list is read again
    announceWindows();
}

void GnomeEventWatcher::windowClosed(const QDBusMessage& message) {
    bool ok = false;
    // A missing argument gives an invalid QVariant, which leaves ok false and leads to invalidate.
    const quint64 id = message.arguments().value(0).toULongLong(&ok);
    if (ok)
        m_windows.windowClosed(id);
    else
        m_windows.invalidate();
    announceWindows();
}

void GnomeEventWatcher::focusChanged(const QDBusMessage& message) {
    bool ok = false;
    const quint64 id = message.arguments().value(0).toULongLong(&ok);
    if (ok)
        m_windows.focusChanged(id);
    else
        m_windows.invalidate();
    announceWindows();
}

void GnomeEventWatcher::stackingChanged(const QDBusMessage& message) {
    const QVariant ids = gnome::plainValue(message.arguments().value(0));
    QList<quint64> order;
    // Starts ok for the empty case: an empty list skips the loop and is passed on as an empty
    // order, while a value that is no list leaves ok false.
    bool ok = ids.canConvert<QVariantList>();
    for (const QVariant& id : ids.toList()) {
        order.append(id.toULongLong(&ok));
        // Stopping at the first bad id keeps ok false; a later good id would set it to true again
        // and let a wrong order through.
        if (!ok)
            break;
    }
    if (ok)
        m_windows.stackingChanged(order);
    else
        m_windows.invalidate();
    announceWindows();
}

void GnomeEventWatcher::announceWindows() {
    // A pending announcement covers later calls: WindowUpdated followed by WindowChanged, both
    // handled before the timer fires, gives one windowsMayHaveChanged.
    if (!m_announce.isActive())
        m_announce.start();
}

void GnomeEventWatcher::shellOwnerChanged(const QString& name, const QString&, const QString&) {
    // The owners are ignored, so appearing, vanishing and being replaced all take the same path.
    if (name != gnome::shellService)
        return;
    // the extension came or went: the windows, and the work areas only it knows, are read again
    m_windows.extensionChanged();
    screensMayHaveChanged();
    announceWindows();
    // Deferred to the event loop, so listeners run after this slot has returned.
    QTimer::singleShot(0, &m_notifications, &Notifications::accessMayHaveChanged);
}

void GnomeEventWatcher::displayConfigPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                       const QStringList&) {
    if (interface != gnome::displayConfigInterface)
        return;
    // Changes to other display properties end here.
    const auto it = changed.constFind(QStringLiteral("PowerSaveMode"));
    if (it == changed.cend())
        return;
    bool ok = false;
    const int mode = gnome::plainValue(*it).toInt(&ok);
    if (!ok || mode < 0)
        return; // unknown: power saving is not supported
    // Mode 0 counts as on and any positive mode as off: 3 gives false, while -1 has already
    // returned above.
    const bool on = mode == 0;
    m_power.heard(on, m_notifications);
}

void GnomeEventWatcher::screensMayHaveChanged() {
    m_screens.screensMayHaveChanged();
    m_changes.eventCame();
}

} // namespace quillamore
