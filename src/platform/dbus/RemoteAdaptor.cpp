/*
 * Puts the program's remote control on D-Bus, handing the work to a Remote that is set later than
 * the adaptor is built. Action methods become a RemoteRequest and are answered from a callback,
 * while the list methods return their result directly. Until a Remote is set, both kinds are
 * answered with an error and the properties give fallback values. Property changes are found by
 * comparing with the values last published, so publishChanges() has to be called for clients to
 * hear of them.
 */
#include "platform/dbus/RemoteAdaptor.h"

#include "platform/dbus/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QStringList>

#include <algorithm>

namespace quillamore {

namespace {

// A free function has no tr() of its own, so the translation context is named here.
QString starting() {
    return QCoreApplication::translate("RemoteAdaptor",
                                       "Quillamore is still starting; try again in a moment.");
}

RemoteRequest request(RemoteRequest::Action action, QString name = {}, int number = 0, bool on = false) {
    return {action, std::move(name), number, on};
}

} // namespace

// The reading operator below must take the fields in this same order and with the same types. The
// count travels unsigned, so a negative one is raised to 0: without that, -1 would arrive as
// 4294967295.
QDBusArgument& operator<<(QDBusArgument& argument, const RemoteSetup& setup) {
    argument.beginStructure();
    argument << setup.key << setup.label << setup.current << uint(std::max(0, setup.windows));
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RemoteSetup& setup) {
    uint windows = 0;
    argument.beginStructure();
    argument >> setup.key >> setup.label >> setup.current >> windows;
    argument.endStructure();
    setup.windows = int(windows);
    return argument;
}

// The time travels as ISO text in local time, without an offset or milliseconds. The reading
// operator takes it as local time again, so it gives the same moment, to the second, only to a
// reader in the same time zone.
QDBusArgument& operator<<(QDBusArgument& argument, const RemotePin& pin) {
    argument.beginStructure();
    argument << pin.name << uint(std::max(0, pin.windows)) << pin.saved.toLocalTime().toString(Qt::ISODate);
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RemotePin& pin) {
    uint windows = 0;
    QString saved;
    argument.beginStructure();
    argument >> pin.name >> windows >> saved;
    argument.endStructure();
    pin.windows = int(windows);
    pin.saved = QDateTime::fromString(saved, Qt::ISODate);
    return argument;
}

RemoteAdaptor::RemoteAdaptor(SingleInstance* instance)
    : QDBusAbstractAdaptor(instance)
    , m_instance(instance) {
    // QtDBus can marshal these structures and their lists only once they are registered, which
    // must happen before a call returns them.
    qDBusRegisterMetaType<RemoteSetup>();
    qDBusRegisterMetaType<QList<RemoteSetup>>();
    qDBusRegisterMetaType<RemotePin>();
    qDBusRegisterMetaType<QList<RemotePin>>();
}

// Forgetting the published values makes the next publishChanges() take a new baseline from this
// remote instead of comparing it with the previous one.
void RemoteAdaptor::setRemote(Remote* remote) {
    m_remote = remote;
    m_published.reset();
}

void RemoteAdaptor::publishChanges() {
    if (!m_remote)
        return;
    const QVariantMap now = {{QStringLiteral("Status"), status()},
                             {QStringLiteral("Automatic"), automatic()},
                             {QStringLiteral("SetupName"), setupName()}};
    QVariantMap changed;
    // Only values that differ are kept: if Automatic alone turns from false to true, the map holds
    // that one entry. With no baseline yet, all three land here.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!m_published || m_published->value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // Taken before the baseline is stored below, as afterwards the first round could not be told
    // apart. That round only records the values and sends nothing.
    const bool first = !m_published;
    m_published = now;
    if (changed.isEmpty() || first)
        return;
    // QtDBus does not emit this standard signal for an adaptor's properties by itself, so it is
    // built by hand.
    QDBusMessage signal = QDBusMessage::createSignal(SingleInstance::objectPath(),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The signal's arguments are the interface name, for which the service name is used here, the
    // changed values, and the properties announced without a value, of which there are none.
    signal << SingleInstance::serviceName() << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

QString RemoteAdaptor::status() const {
    return m_remote ? m_remote->status() : QStringLiteral("Starting");
}

bool RemoteAdaptor::automatic() const {
    return m_remote && m_remote->automatic();
}

QString RemoteAdaptor::setupName() const {
    return m_remote ? m_remote->setupName() : QString();
}

// Needs no Remote, so it works while the program is still starting.
void RemoteAdaptor::Activate() {
    m_instance->Activate();
}

// The shared path of all action methods. The delayed reply tells QtDBus not to send the returned
// string, so the empty result never reaches the caller; the real answer is sent when the remote
// calls back. The callback holds its own copy of the message, as it may run after this method has
// returned.
QString RemoteAdaptor::run(const RemoteRequest& request, const QDBusMessage& message) {
    if (refusedWhileStarting(message))
        return {};
    message.setDelayedReply(true);
    m_remote->run(request, [message](const RemoteReply& reply) {
        QDBusConnection::sessionBus().send(reply.done
                                               ? message.createReply(reply.message)
                                               : message.createErrorReply(refusedError, reply.message));
    });
    return {};
}

QString RemoteAdaptor::SaveLayout(const QDBusMessage& message) {
    return run(request(RemoteRequest::Action::saveLayout), message);
}

QString RemoteAdaptor::RestoreLayout(const QDBusMessage& message) {
    return run(request(RemoteRequest::Action::restoreLayout), message);
}

QString RemoteAdaptor::RestorePin(const QString& name, const QDBusMessage& message) {
    return run(request(RemoteRequest::Action::restorePin, name), message);
}

QString RemoteAdaptor::SavePin(const QString& name, const QDBusMessage& message) {
    return run(request(RemoteRequest::Action::savePin, name), message);
}

QString RemoteAdaptor::Undo(const QDBusMessage& message) {
    return run(request(RemoteRequest::Action::undo), message);
}

// The empty name only fills the place before the number.
QString RemoteAdaptor::MoveFocusedWindow(int displayNumber, const QDBusMessage& message) {
    return run(request(RemoteRequest::Action::moveFocusedWindow, {}, displayNumber), message);
}

QString RemoteAdaptor::Identify(const QDBusMessage& message) {
    return run(request(RemoteRequest::Action::identify), message);
}

QString RemoteAdaptor::SetAutomatic(bool on, const QDBusMessage& message) {
    return run(request(RemoteRequest::Action::setAutomatic, {}, 0, on), message);
}

QString RemoteAdaptor::OpenSettings(const QDBusMessage& message) {
    return run(request(RemoteRequest::Action::openSettings), message);
}

// Also answers the call when it refuses: the error is sent here, and the delayed reply keeps the
// caller's placeholder return value from going out as a second answer. After false, m_remote is
// set and may be used.
bool RemoteAdaptor::refusedWhileStarting(const QDBusMessage& message) const {
    if (m_remote)
        return false;
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(message.createErrorReply(refusedError, starting()));
    return true;
}

// Unlike the actions, the list methods leave the reply to QtDBus, which sends the returned value;
// the empty one is used only after a refusal has been sent.
QString RemoteAdaptor::ListSetups(const QDBusMessage& message) {
    return refusedWhileStarting(message) ? QString() : m_remote->setups();
}

QString RemoteAdaptor::ListPins(const QDBusMessage& message) {
    return refusedWhileStarting(message) ? QString() : m_remote->pins();
}

QList<RemoteSetup> RemoteAdaptor::Setups(const QDBusMessage& message) {
    return refusedWhileStarting(message) ? QList<RemoteSetup>() : m_remote->setupList();
}

QList<RemotePin> RemoteAdaptor::Pins(const QDBusMessage& message) {
    return refusedWhileStarting(message) ? QList<RemotePin>() : m_remote->pinList();
}

} // namespace quillamore
