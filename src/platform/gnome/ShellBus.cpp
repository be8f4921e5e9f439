/*
 * Carries method calls to the Shell extension and to mutter, and turns each reply into an Answer.
 * Both public call methods add their service's address and meet in call(), which blocks, sorts
 * failures into absent and failed, and passes every returned argument through plainValue. That
 * recursion strips Qt's D-Bus wrappers, so readers of an Answer need no D-Bus types. In the other
 * direction WireFrame has its own streaming operators, which the constructor registers before a
 * frame can be sent.
 */
#include "platform/gnome/ShellBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace quillamore::gnome {

// Qt derives the D-Bus signature from what is streamed here, so the field types, their order and
// the inner structure must together stay (t(iiii)a{sv}).
QDBusArgument& operator<<(QDBusArgument& out, const WireFrame& frame) {
    out.beginStructure();
    out << frame.id;
    out.beginStructure();
    out << frame.x << frame.y << frame.width << frame.height;
    out.endStructure();
    out << frame.state;
    out.endStructure();
    return out;
}

// Mirrors the writing operator field by field. Registering the type needs both directions, even
// though frames are only sent here.
const QDBusArgument& operator>>(const QDBusArgument& in, WireFrame& frame) {
    in.beginStructure();
    in >> frame.id;
    in.beginStructure();
    in >> frame.x >> frame.y >> frame.width >> frame.height;
    in.endStructure();
    in >> frame.state;
    in.endStructure();
    return in;
}

} // namespace quillamore::gnome

// The macro must stand at global scope, which is why the namespace is closed before it and
// reopened after it.
Q_DECLARE_METATYPE(quillamore::gnome::WireFrame)

namespace quillamore::gnome {

namespace {

// Reading moves the argument's own position forward. The basic, variant, array, structure and map
// cases each consume one whole value, which is what lets the atEnd() loops below advance from
// element to element.
QVariant plainArgument(const QDBusArgument& argument) {
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
        return plainValue(argument.asVariant());
    case QDBusArgument::VariantType: {
        const QDBusVariant inner = qdbus_cast<QDBusVariant>(argument);
        return plainValue(inner.variant());
    }
    case QDBusArgument::ArrayType: {
        // ay arrives as QByteArray through asVariant(); other arrays element by element
        if (argument.currentSignature() == QStringLiteral("ay")) {
            // Extracted in one piece, so a block of bytes does not become a list with one QVariant
            // per byte.
            QByteArray bytes;
            argument >> bytes;
            return bytes;
        }
        QVariantList values;
        argument.beginArray();
        while (!argument.atEnd())
            values.append(plainArgument(argument));
        argument.endArray();
        return values;
    }
    case QDBusArgument::StructureType: {
        QVariantList fields;
        argument.beginStructure();
        while (!argument.atEnd())
            fields.append(plainArgument(argument));
        argument.endStructure();
        return fields;
    }
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            const QVariant key = plainArgument(argument);
            const QVariant value = plainArgument(argument);
            argument.endMapEntry();
            // Keys become text whatever their bus type: an integer key 5 is found under "5".
            map.insert(key.toString(), value);
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::MapEntryType:
    case QDBusArgument::UnknownType:
        break;
    }
    return {};
}

} // namespace

// Unwraps until nothing of D-Bus is left: a variant holding a structure gives a list, and one
// holding another variant gives the innermost value. Object paths and signatures become plain
// strings.
QVariant plainValue(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return plainArgument(value.value<QDBusArgument>());
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plainValue(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() == QMetaType::fromType<QDBusSignature>())
        return value.value<QDBusSignature>().signature();
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList values = value.toList();
        for (QVariant& v : values)
            v = plainValue(v);
        return values;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (QVariant& v : map)
            v = plainValue(v);
        return map;
    }
    // A type without a branch above passes through unchanged.
    return value;
}

ShellBus::ShellBus(QDBusConnection bus)
    : m_bus(std::move(bus)) {
    // The element type is registered before the list, as the signature of the list is built from
    // that of its element.
    qDBusRegisterMetaType<WireFrame>();
    qDBusRegisterMetaType<QList<WireFrame>>();
}

Answer ShellBus::call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments, int timeoutMs) const {
    // Without a connection the default Answer goes back, which is failed and not absent.
    // GnomeScreens falls back on mutter's own monitors only for absent, so a broken bus does not
    // look like a missing extension.
    if (!m_bus.isConnected())
        return {};
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // never start a service for a read: the Shell is there or it is not
    message.setAutoStartService(false);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, timeoutMs);
    Answer answer;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        answer.kind = Answer::Kind::ok;
        for (const QVariant& v : reply.arguments())
            answer.values.append(plainValue(v));
        return answer;
    }
    // Only the two errors that say nobody owns the name make the answer absent. A timeout or any
    // other error keeps the initial failed.
    const QString error = reply.errorName();
    if (error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
        answer.kind = Answer::Kind::absent;
    return answer;
}

Answer ShellBus::callShell(const QString& method, int timeoutMs, const QVariantList& arguments) const {
    return call(shellService, shellPath, shellInterface, method, arguments, timeoutMs);
}

Answer ShellBus::callDisplayConfig(const QString& method, int timeoutMs) const {
    return call(displayConfigService, displayConfigPath, displayConfigInterface, method, {}, timeoutMs);
}

// The method takes one array, so the whole list of frames travels as a single argument and in a
// single call.
Answer ShellBus::applyFrames(const QList<WireFrame>& frames, int timeoutMs) const {
    return callShell(QStringLiteral("ApplyFrames"), timeoutMs, {QVariant::fromValue(frames)});
}

} // namespace quillamore::gnome
