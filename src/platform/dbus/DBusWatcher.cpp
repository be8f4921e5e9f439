/*
 * Listens to logind on the system bus and to the screen saver on the session bus, and emits the
 * matching signals of Notifications. Whatever arrives, as a signal or as the reply to a GetAll,
 * ends in setLocked, setActive or prepareForSleep, which compare it with the stored state and emit
 * only on a difference. Session signals and properties need an object path first: followSession
 * looks it up at construction and again when logind registers its name.
 */
#include "platform/dbus/DBusWatcher.h"

#include "platform/dbus/Logind.h"
#include "platform/Notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace quillamore {

namespace {

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString lockedHint = QStringLiteral("LockedHint");
const QString active = QStringLiteral("Active");

} // namespace

// Every connect names the service: Qt then delivers a signal only when its sender is the current owner
// of that well-known name, so another client on the bus cannot fake a lock or a wake-up.
DBusWatcher::DBusWatcher(Notifications& notifications, QDBusConnection systemBus, QDBusConnection sessionBus,
                         QObject* parent)
    : QObject(parent)
    , m_notifications(notifications)
    , m_system(std::move(systemBus))
    , m_session(std::move(sessionBus)) {
    if (m_system.isConnected()) {
        m_system.connect(logind::service, logind::managerPath, logind::managerInterface,
                         QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
        // logind may start (or restart) after us; the session is looked up again then
        m_logindWatcher = new QDBusServiceWatcher(logind::service, m_system,
                                                  QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_logindWatcher, &QDBusServiceWatcher::serviceRegistered, this, &DBusWatcher::logindAppeared);
        // Covers a logind that is already running, for which serviceRegistered does not fire. The
        // watcher is set up first, so a logind that registers during the lookup is still noticed.
        followSession();
    }
    if (m_session.isConnected()) {
        // GNOME, Cinnamon and others use this path, KDE "/ScreenSaver"; both name the same signal
        for (const QString& path :
             {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")})
            m_session.connect(screenSaverService, path, screenSaverInterface, QStringLiteral("ActiveChanged"),
                              this, SLOT(screenSaverActiveChanged(bool)));
    }
}

DBusWatcher::~DBusWatcher() = default;

void DBusWatcher::followSession() {
    const std::optional<QString> path = logind::findSessionPath(m_system);
    // A failed lookup keeps the path and subscriptions already held; an unchanged path needs no
    // second set.
    if (!path || *path == m_sessionPath)
        return;
    // Without this, the former session's locks and unlocks would still be reported beside those of
    // the new one.
    if (!m_sessionPath.isEmpty()) {
        m_system.disconnect(logind::service, m_sessionPath, logind::propertiesInterface,
                            QStringLiteral("PropertiesChanged"), this,
                            SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        m_system.disconnect(logind::service, m_sessionPath, logind::sessionInterface, QStringLiteral("Lock"),
                            this, SLOT(sessionLocked()));
        m_system.disconnect(logind::service, m_sessionPath, logind::sessionInterface,
                            QStringLiteral("Unlock"), this, SLOT(sessionUnlocked()));
    }
    m_sessionPath = *path;
    // Subscribed before the state is read, so a change that falls between the two still arrives as
    // a signal.
    m_system.connect(logind::service, m_sessionPath, logind::propertiesInterface,
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    m_system.connect(logind::service, m_sessionPath, logind::sessionInterface, QStringLiteral("Lock"), this,
                     SLOT(sessionLocked()));
    m_system.connect(logind::service, m_sessionPath, logind::sessionInterface, QStringLiteral("Unlock"), this,
                     SLOT(sessionUnlocked()));
    // the state we start from, so only real changes are reported
    readSessionState(false);
}

// With notify false the call blocks, for callTimeoutMs at most, so the starting state is in place
// when followSession returns. With notify true the reply is handled later and differences are
// emitted. A failed reply leaves the stored state as it was.
void DBusWatcher::readSessionState(bool notify) {
    if (m_sessionPath.isEmpty())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(logind::service, m_sessionPath,
                                                       logind::propertiesInterface, QStringLiteral("GetAll"));
    call << logind::sessionInterface;
    if (!notify) {
        const QDBusMessage reply = m_system.call(call, QDBus::Block, logind::callTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            applySessionState(qdbus_cast<QVariantMap>(reply.arguments().constFirst()), false);
        return;
    }
    // A child of this object, so a call still pending at destruction is dropped instead of
    // reaching a dead DBusWatcher.
    auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call, logind::callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QVariantMap> reply = *w;
        if (reply.isValid())
            applySessionState(reply.value(), true);
        // Not a plain delete, because the watcher is still emitting finished at this point.
        w->deleteLater();
    });
}

// Takes the full set of properties or just the changed ones. A missing key yields an invalid
// QVariant, fails the type check and leaves its state alone: a map with only Active = false calls
// setActive(false) and does not touch the lock.
void DBusWatcher::applySessionState(const QVariantMap& properties, bool notify) {
    const QVariant locked = properties.value(lockedHint);
    if (locked.typeId() == QMetaType::Bool)
        setLocked(locked.toBool(), notify);
    const QVariant isActive = properties.value(active);
    if (isActive.typeId() == QMetaType::Bool)
        setActive(isActive.toBool(), notify);
}

void DBusWatcher::setLocked(bool locked, bool notify) {
    // Lock and LockedHint (and the screen saver) all speak for one lock: report the change once
    if (locked == m_locked)
        return;
    // Stored even when nothing is emitted. If the first, silent read finds the screen locked, no
    // screenIsLocked goes out, but the later unlock differs from the stored true and is reported.
    m_locked = locked;
    if (!notify)
        return;
    if (locked)
        emit m_notifications.screenIsLocked();
    else
        emit m_notifications.screenIsUnlocked();
}

// m_active starts as true, so a session found inactive by the silent read is first reported when
// it becomes active again.
void DBusWatcher::setActive(bool isActive, bool notify) {
    if (isActive == m_active)
        return;
    m_active = isActive;
    if (!notify)
        return;
    if (isActive)
        emit m_notifications.sessionDidBecomeActive();
    else
        emit m_notifications.sessionDidResignActive();
}

// PrepareForSleep carries true before the machine sleeps and false after it wakes. As m_sleeping
// starts as false, a wake-up with no sleep seen before it emits nothing.
void DBusWatcher::prepareForSleep(bool start) {
    if (start == m_sleeping)
        return;
    m_sleeping = start;
    if (start)
        emit m_notifications.willSleep();
    else
        emit m_notifications.didWake();
}

void DBusWatcher::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated) {
    // The session object also announces changes of its other interfaces through this signal.
    if (interface != logind::sessionInterface)
        return;
    applySessionState(changed, true);
    // a property announced without its value is read afresh
    if (invalidated.contains(lockedHint) || invalidated.contains(active))
        readSessionState(true);
}

void DBusWatcher::sessionLocked() {
    setLocked(true, true);
}

void DBusWatcher::sessionUnlocked() {
    setLocked(false, true);
}

// An active screen saver counts as a locked screen and its end as an unlock, through the same
// m_locked that the logind signals use.
void DBusWatcher::screenSaverActiveChanged(bool isActive) {
    setLocked(isActive, true);
}

// If logind now gives the session another path, the subscriptions move to it; otherwise
// followSession returns early.
void DBusWatcher::logindAppeared() {
    followSession();
}

} // namespace quillamore
