#include "platform/dbus/LogindSession.h"

#include "platform/dbus/Logind.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>

#include <algorithm>

namespace quillamore {

namespace {

constexpr qint64 searchAgainMs = 10000;
constexpr qint64 readAgainMs = 5000;
// past the moment a retry is allowed, which an exact timer could meet too early
constexpr int retrySlackMs = 50;

const QString lockedHint = QStringLiteral("LockedHint");
const QString active = QStringLiteral("Active");

} // namespace

LogindSession::LogindSession(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus)) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &LogindSession::changed);
    if (!m_bus.isConnected())
        return;
    // a logind that starts, stops or restarts may know other sessions and other values
    auto* watcher =
        new QDBusServiceWatcher(logind::service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &LogindSession::logindChanged);
}

LogindSession::~LogindSession() = default;

std::optional<QString> LogindSession::sessionPath() {
    if (m_path)
        return m_path;
    if (m_lastSearch.isValid() && !m_lastSearch.hasExpired(searchAgainMs))
        return std::nullopt;
    m_lastSearch.start();
    m_path = logind::findSessionPath(m_bus);
    return m_path;
}

// Naming the service lets through only signals whose sender owns org.freedesktop.login1 now, so another
// client on the bus cannot unlock or lock the session for us.
void LogindSession::follow(const QString& path) {
    if (path == m_followed)
        return;
    const QString signal = QStringLiteral("PropertiesChanged");
    const char* slot = SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList));
    if (!m_followed.isEmpty())
        m_bus.disconnect(logind::service, m_followed, logind::propertiesInterface, signal, this, slot);
    m_followed.clear();
    if (m_bus.connect(logind::service, path, logind::propertiesInterface, signal, this, slot))
        m_followed = path;
}

void LogindSession::read() {
    const std::optional<QString> path = sessionPath();
    if (!path) {
        // without logind there is nothing to retry: its arrival is news of its own
        if (!m_retry.isActive() && m_lastSearch.isValid() && m_bus.interface() &&
            m_bus.interface()->isServiceRegistered(logind::service))
            m_retry.start(int(std::max<qint64>(0, searchAgainMs - m_lastSearch.elapsed())) + retrySlackMs);
        return;
    }
    // follow before reading, so a change between the two is not lost
    follow(*path);

    QDBusMessage call = QDBusMessage::createMethodCall(logind::service, *path, logind::propertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << logind::sessionInterface;
    const QDBusReply<QVariantMap> reply = m_bus.call(call, QDBus::Block, logind::callTimeoutMs);
    if (!reply.isValid()) {
        // the session ended or logind is away or stuck: look for the session again, a little later
        m_path.reset();
        m_lastSearch.invalidate();
        m_lastFailure.start();
        m_retry.start(int(readAgainMs) + retrySlackMs);
        return;
    }
    m_lastFailure.invalidate();
    const QVariantMap properties = reply.value();
    QVariantMap dictionary;
    if (properties.contains(lockedHint))
        dictionary.insert(kScreenIsLockedKey, properties.value(lockedHint));
    if (properties.contains(active))
        dictionary.insert(kOnConsoleKey, properties.value(active));
    m_known = dictionary;
    // without the signals, what was read is only good for this answer
    m_stale = m_followed != *path;
}

std::optional<QVariant> LogindSession::sessionDictionary() {
    if (m_bus.isConnected() && (!m_known || m_stale) &&
        (!m_lastFailure.isValid() || m_lastFailure.hasExpired(readAgainMs)))
        read();
    return QVariant(m_known.value_or(QVariantMap{}));
}

void LogindSession::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                             const QStringList& invalidated) {
    if (interface != logind::sessionInterface)
        return;
    if (m_known) {
        if (changed.contains(lockedHint))
            m_known->insert(kScreenIsLockedKey, changed.value(lockedHint));
        if (changed.contains(active))
            m_known->insert(kOnConsoleKey, changed.value(active));
    }
    // logind announces some properties without their value
    if (invalidated.contains(lockedHint) || invalidated.contains(active))
        m_stale = true;
    emit LogindSession::changed();
}

void LogindSession::logindChanged() {
    m_stale = true;
    m_path.reset();
    // news worth asking about at once, whatever failed before
    m_lastSearch.invalidate();
    m_lastFailure.invalidate();
    m_retry.stop();
    emit changed();
}

} // namespace quillamore
