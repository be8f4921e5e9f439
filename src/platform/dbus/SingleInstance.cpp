#include "platform/dbus/SingleInstance.h"

#include "platform/dbus/RemoteAdaptor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace quillamore {

namespace {

const QString busName = QStringLiteral("org.quillamore.Quillamore");
const QString busPath = QStringLiteral("/org/quillamore/Quillamore");

// Missing folders are made private to the user, as the program's data folder is.
void makePrivateFolder(const QString& path) {
    const QFileInfo info(path);
    const QString parent = info.dir().absolutePath();
    if (info.exists() || parent == info.absoluteFilePath())
        return;
    makePrivateFolder(parent);
    QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

SingleInstance::SingleInstance(QString lockFile, QObject* parent)
    : QObject(parent)
    , m_lockFile(std::move(lockFile))
    // before the object is exported, so its signals are relayed to the bus
    , m_adaptor(new RemoteAdaptor(this)) {}

SingleInstance::~SingleInstance() {
    if (!m_owned)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(busPath);
    bus.unregisterService(busName);
}

QString SingleInstance::defaultLockFile() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder + QStringLiteral("/quillamore.lock");
}

bool SingleInstance::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // the object first, so a launch that finds the name can always reach it
        bus.registerObject(busPath, this, QDBusConnection::ExportAdaptors);
        if (QDBusConnectionInterface* names = bus.interface()) {
            const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
                names->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
            if (reply.isValid()) {
                m_owned = reply.value() == QDBusConnectionInterface::ServiceRegistered;
                if (!m_owned)
                    bus.unregisterObject(busPath);
                return m_owned;
            }
        }
        bus.unregisterObject(busPath);
    }
    return claimLockFile();
}

bool SingleInstance::claimLockFile() {
    if (m_lock)
        return m_lock->isLocked();
    makePrivateFolder(QFileInfo(m_lockFile).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_lockFile);
    // Never stale by age while its holder lives; the lock of a process that died is taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    // A lock that cannot even be written guards nothing; refusing to run would help no one.
    return m_lock->error() != QLockFile::LockFailedError;
}

void SingleInstance::activateRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.call(QDBusMessage::createMethodCall(busName, busPath, busName, QStringLiteral("Activate")),
             QDBus::Block, 2000);
}

QString SingleInstance::serviceName() {
    return busName;
}

QString SingleInstance::objectPath() {
    return busPath;
}

void SingleInstance::setRemote(Remote* remote) {
    m_adaptor->setRemote(remote);
}

void SingleInstance::publishChanges() {
    if (m_owned)
        m_adaptor->publishChanges();
}

void SingleInstance::Activate() {
    emit activated();
}

} // namespace quillamore
