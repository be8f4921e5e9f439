/*
 * Turns each request into one blocking method call on the running program's object and sorts the
 * reply into done, refused or not running. run() and setups() go through textAnswer(), which takes
 * exactly one string as an answer, while properties() asks the standard properties interface and
 * gets a map. Both paths check the connection first and pass the reply through failure() before
 * they look at its arguments. No state is kept between calls.
 */
#include "platform/dbus/RemoteClient.h"

#include "platform/dbus/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace quillamore {

namespace {

using Answer = RemoteClient::Answer;

// Gives the free functions below a tr() in the RemoteClient context, as that class is no QObject
// and has none of its own.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(RemoteClient)
};

Answer notRunning() {
    return {Answer::Kind::notRunning, Text::tr("Quillamore is not running."), {}};
}

// The interface is a parameter because properties() needs another one than the program's own
// methods. The call blocks the thread without running its event loop.
QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(SingleInstance::serviceName(),
                                                          SingleInstance::objectPath(), interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, RemoteClient::timeoutMs);
}

// Nothing when the reply is an answer; otherwise what the caller is told.
std::optional<Answer> failure(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage)
        return std::nullopt;
    const QString name = reply.errorName();
    // nobody owns the name, or its owner went away while asked
    if (name == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.Disconnected"))
        return notRunning();
    // A timeout does not cancel the operation: the program may still carry it out after this
    // answer was given.
    if (name == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.Timeout"))
        return Answer{Answer::Kind::refused, Text::tr("Quillamore did not answer in time."), {}};
    // Any other error, the adaptor's Refused among them, brings its reason as the message, which
    // is passed on as it came.
    return Answer{Answer::Kind::refused, reply.errorMessage(), {}};
}

Answer textAnswer(const QString& method, const QVariantList& arguments) {
    if (!QDBusConnection::sessionBus().isConnected())
        return notRunning();
    // The service name doubles as the interface name, as both are the same string.
    const QDBusMessage reply = call(SingleInstance::serviceName(), method, arguments);
    if (const auto failed = failure(reply))
        return *failed;
    // The type is checked because toString() would turn a number into text, or a list into an
    // empty string, and pass it off as the answer.
    if (reply.arguments().size() != 1 || reply.arguments().first().typeId() != QMetaType::QString)
        return {Answer::Kind::refused, Text::tr("Quillamore gave an answer this command cannot read."), {}};
    return {Answer::Kind::done, reply.arguments().first().toString(), {}};
}

} // namespace

Answer RemoteClient::run(const RemoteRequest& request) {
    using Action = RemoteRequest::Action;
    // The names and argument types must match the slots of RemoteAdaptor: a string for a pin, an
    // int for the display number, a bool for the automatic switch.
    switch (request.action) {
    case Action::saveLayout:
        return textAnswer(QStringLiteral("SaveLayout"), {});
    case Action::restoreLayout:
        return textAnswer(QStringLiteral("RestoreLayout"), {});
    case Action::restorePin:
        return textAnswer(QStringLiteral("RestorePin"), {request.name});
    case Action::savePin:
        return textAnswer(QStringLiteral("SavePin"), {request.name});
    case Action::undo:
        return textAnswer(QStringLiteral("Undo"), {});
    case Action::moveFocusedWindow:
        return textAnswer(QStringLiteral("MoveFocusedWindow"), {request.number});
    case Action::identify:
        return textAnswer(QStringLiteral("Identify"), {});
    case Action::setAutomatic:
        return textAnswer(QStringLiteral("SetAutomatic"), {request.on});
    case Action::openSettings:
        return textAnswer(QStringLiteral("OpenSettings"), {});
    }
    return notRunning();
}

Answer RemoteClient::setups() {
    // ListSetups fits here because it returns one string; Setups returns an array of structures,
    // which textAnswer() would refuse.
    return textAnswer(QStringLiteral("ListSetups"), {});
}

Answer RemoteClient::properties() {
    if (!QDBusConnection::sessionBus().isConnected())
        return notRunning();
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("GetAll"), {SingleInstance::serviceName()});
    if (const auto failed = failure(reply))
        return *failed;
    if (reply.arguments().size() != 1)
        return {Answer::Kind::refused, Text::tr("Quillamore gave an answer this command cannot read."), {}};
    Answer answer{Answer::Kind::done, {}, {}};
    // A map inside a reply arrives still packed as a QDBusArgument, so it has to be unpacked with
    // qdbus_cast.
    answer.properties = qdbus_cast<QVariantMap>(reply.arguments().first());
    return answer;
}

} // namespace quillamore
