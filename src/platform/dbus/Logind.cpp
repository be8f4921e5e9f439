/*
 * Finds the caller's logind session through blocking calls, each tried only when the one before
 * gave no path. objectPath reduces a reply to a path or nothing, and isServiceMissing tells a
 * logind that is away or silent from one that merely knows no such session.
 */
#include "platform/dbus/Logind.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <unistd.h>

namespace quillamore {

namespace logind {

namespace {

// A reply whose first argument is not an object path converts to an empty one, so it ends as
// nothing, like an error.
std::optional<QString> objectPath(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QDBusObjectPath path = reply.arguments().constFirst().value<QDBusObjectPath>();
    if (path.path().isEmpty())
        return std::nullopt;
    return path.path();
}

QDBusMessage callManager(const QDBusConnection& bus, const QString& method, const QVariant& argument) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, managerPath, managerInterface, method);
    call << argument;
    return bus.call(call, QDBus::Block, callTimeoutMs);
}

// Timeouts count as missing too: a hanging logind then costs findSessionPath one wait of 200 ms,
// not up to three (600 ms).
bool isServiceMissing(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
            reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
            reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.Timeout"));
}

} // namespace

std::optional<QString> findSessionPath(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return std::nullopt;

    // GetSessionByPID takes an unsigned 32-bit number; a signed pid would not match its signature.
    const QDBusMessage byPid =
        callManager(bus, QStringLiteral("GetSessionByPID"), QVariant::fromValue(quint32(::getpid())));
    if (const auto path = objectPath(byPid))
        return path;
    // nobody there, or nobody answering: the other questions would go the same way
    if (isServiceMissing(byPid))
        return std::nullopt;

    // started outside the session's scope (a user service, say)
    const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    if (!sessionId.isEmpty())
        if (const auto path = objectPath(callManager(bus, QStringLiteral("GetSession"), sessionId)))
            return path;

    // The auto object is asked just for its Id, which GetSession then turns into the real path.
    QDBusMessage id =
        QDBusMessage::createMethodCall(service, autoSessionPath, propertiesInterface, QStringLiteral("Get"));
    id << sessionInterface << QStringLiteral("Id");
    const QDBusMessage idReply = bus.call(id, QDBus::Block, callTimeoutMs);
    if (idReply.type() != QDBusMessage::ReplyMessage || idReply.arguments().isEmpty())
        return std::nullopt;
    // Get wraps its value in a D-Bus variant, so the text has to be unpacked from a QDBusVariant.
    const QString autoId = idReply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    if (autoId.isEmpty())
        return std::nullopt;
    return objectPath(callManager(bus, QStringLiteral("GetSession"), autoId));
}

} // namespace logind

} // namespace quillamore
