#include "platform/dbus/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace quillamore {

namespace {

const QString serviceName = QStringLiteral("org.quillamore.Quillamore");
const QString objectPath = QStringLiteral("/org/quillamore/Quillamore");

} // namespace

SingleInstance::~SingleInstance() {
    if (!m_owned)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath);
    bus.unregisterService(serviceName);
}

bool SingleInstance::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    // the object first, so a launch that finds the name can always reach it
    bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    QDBusConnectionInterface* names = bus.interface();
    if (!names)
        return true;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        names->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                               QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return true;
    m_owned = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!m_owned)
        bus.unregisterObject(objectPath);
    return m_owned;
}

void SingleInstance::activateRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.call(QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, QStringLiteral("Activate")),
             QDBus::Block, 2000);
}

void SingleInstance::Activate() {
    emit activated();
}

} // namespace quillamore
