/*
 * Asks the bus daemon whether a name is owned, over a named connection opened for this one
 * question.
 */
#include "platform/dbus/SessionBusProbe.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace quillamore {

bool sessionBusNameHasOwner(const QString& name, int timeoutMs) {
    const QString connectionName = QStringLiteral("quillamore-session-probe");
    bool owned = false;
    {
        // The inner block ends this handle before the disconnect below, as a connection closes
        // only once its last handle is gone.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        if (bus.isConnected()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
            ask << name;
            const QDBusMessage reply = bus.call(ask, QDBus::Block, timeoutMs);
            // The type comes first: an error's text, a non-empty string, could convert to true.
            owned = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                    reply.arguments().constFirst().toBool();
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return owned;
}

} // namespace quillamore
