#include "platform/dbus/LogindSession.h"

#include "platform/dbus/Logind.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace quillamore {

namespace {

constexpr qint64 searchAgainMs = 10000;

} // namespace

LogindSession::LogindSession(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

std::optional<QString> LogindSession::sessionPath() {
    if (m_path)
        return m_path;
    if (m_lastSearch.isValid() && !m_lastSearch.hasExpired(searchAgainMs))
        return std::nullopt;
    m_lastSearch.start();
    m_path = logind::findSessionPath(m_bus);
    return m_path;
}

std::optional<QVariant> LogindSession::sessionDictionary() {
    QVariantMap dictionary;
    if (!m_bus.isConnected())
        return dictionary;
    const std::optional<QString> path = sessionPath();
    if (!path)
        return dictionary;

    QDBusMessage call = QDBusMessage::createMethodCall(logind::service, *path, logind::propertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << logind::sessionInterface;
    const QDBusReply<QVariantMap> reply = m_bus.call(call, QDBus::Block, logind::callTimeoutMs);
    if (!reply.isValid()) {
        // the session ended or logind restarted: look for the session again next time
        m_path.reset();
        m_lastSearch.invalidate();
        return dictionary;
    }
    const QVariantMap properties = reply.value();
    if (properties.contains(QStringLiteral("LockedHint")))
        dictionary.insert(kScreenIsLockedKey, properties.value(QStringLiteral("LockedHint")));
    if (properties.contains(QStringLiteral("Active")))
        dictionary.insert(kOnConsoleKey, properties.value(QStringLiteral("Active")));
    return dictionary;
}

} // namespace quillamore
