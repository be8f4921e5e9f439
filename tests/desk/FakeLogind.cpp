/*
 * Puts fake services on the buses so that tests can drive session state by hand. Method calls
 * arrive in a virtual object that lives on its own thread and answers from a shared state, while
 * setters on the test's side change that state under the same mutex and, for the two session
 * properties, then announce it as a signal. Lock, unlock, sleep and screen saver signals are sent
 * without touching the state. A test usually triggers a signal and then uses the marker or the
 * event-spinning helper to wait until its effect has arrived.
 */
#include "FakeLogind.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <atomic>

namespace quillamore {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString root = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString autoPath = QStringLiteral("/org/freedesktop/login1/session/auto");

// Qt hands back an existing connection when a name is reused, so the counter keeps each fake on a
// connection of its own. It is shared by both prefixes: "fake-logind-0" may be followed by
// "fake-screensaver-1".
QString uniqueConnectionName(const char* prefix) {
    static std::atomic<int> next{0};
    return QString::fromLatin1(prefix) + QString::number(next++);
}

} // namespace

// Receives calls for the root path and everything below it, so paths are told apart by hand in
// handleMessage. It holds the mutex and the state by shared pointer, together with the fake that
// changes them.
class FakeLogind::Object final : public QDBusVirtualObject {
public:
    Object(std::shared_ptr<QMutex> mutex, std::shared_ptr<State> state)
        : m_mutex(std::move(mutex))
        , m_state(std::move(state)) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt the message is dealt with, even if no reply was sent; false leaves
    // it to Qt.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        QMutexLocker lock(m_mutex.get());
        // Recorded before the call is examined, so unknown methods and calls left without an
        // answer are listed too.
        m_state->calls.append(message.interface() + QLatin1Char('.') + message.member());
        const QList<QVariant> args = message.arguments();
        // Starts as an invalid message and stays so unless a branch below recognises the call; the
        // check near the end relies on that.
        QDBusMessage reply;

        // GetSessionByPID ignores the PID it is given and follows knowsPid alone, whereas
        // GetSession compares its argument: "c1" yields the session path, anything else
        // NoSuchSession.
        if (message.path() == root && message.interface() == managerInterface) {
            if (message.member() == QStringLiteral("GetSessionByPID"))
                reply =
                    m_state->knowsPid
                        ? message.createReply(QVariant::fromValue(QDBusObjectPath(FakeLogind::sessionPath)))
                        : message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                                                   QStringLiteral("no session"));
            else if (message.member() == QStringLiteral("GetSession"))
                reply =
                    args.value(0).toString() == FakeLogind::sessionId
                        ? message.createReply(QVariant::fromValue(QDBusObjectPath(FakeLogind::sessionPath)))
                        : message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"),
                                                   QStringLiteral("no such session"));
        } else if ((message.path() == FakeLogind::sessionPath ||
                    (message.path() == autoPath && m_state->autoSession)) &&
                   message.interface() == propertiesInterface) {
            // The read mode and the counter concern only GetAll on the session's own path. Get,
            // and GetAll through the auto path, are answered normally in Fail and Stall as well
            // and are not counted.
            if (message.path() == FakeLogind::sessionPath && message.member() == QStringLiteral("GetAll")) {
                ++m_state->sessionReads;
                // no reply at all: the caller waits until its timeout
                if (m_state->reads == Reads::Stall)
                    return true;
                if (m_state->reads == Reads::Fail) {
                    connection.send(
                        message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                 QStringLiteral("cannot read the session")));
                    return true;
                }
            }
            // Built anew for each call while the lock is held, so one reply never mixes values
            // from before and after a change.
            const QVariantMap properties{{QStringLiteral("Id"), FakeLogind::sessionId},
                                         {QStringLiteral("LockedHint"), m_state->lockedHint},
                                         {QStringLiteral("Active"), m_state->active},
                                         {QStringLiteral("Type"), QStringLiteral("x11")}};
            if (message.member() == QStringLiteral("GetAll") && args.value(0).toString() == sessionInterface)
                reply = message.createReply(properties);
            else if (message.member() == QStringLiteral("Get") &&
                     args.value(0).toString() == sessionInterface &&
                     properties.contains(args.value(1).toString()))
                reply = message.createReply(
                    QVariant::fromValue(QDBusVariant(properties.value(args.value(1).toString()))));
        }
        // Also reached for a wrong path, another interface or an unknown property. A missing
        // argument reads as an empty string and ends here too.
        if (reply.type() == QDBusMessage::InvalidMessage)
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             message.member());
        connection.send(reply);
        return true;
    }

private:
    std::shared_ptr<QMutex> m_mutex;
    std::shared_ptr<State> m_state;
};

FakeLogind::FakeLogind()
    : m_mutex(std::make_shared<QMutex>())
    , m_state(std::make_shared<State>())
    , m_connection(
          QDBusConnection::connectToBus(QDBusConnection::SystemBus, uniqueConnectionName("fake-logind-"))) {
    m_thread.setObjectName(QStringLiteral("fake-logind"));
    m_thread.start();
    m_object = new Object(m_mutex, m_state);
    // Register while the object still lives here: registration gives it a child, which cannot be
    // created across threads. Moving it afterwards takes the child along.
    if (m_connection.isConnected())
        m_connection.registerVirtualObject(root, m_object, QDBusConnection::SubPath);
    m_object->moveToThread(&m_thread);
    if (!m_connection.isConnected())
        return;
    // The name is taken last, so whoever sees it appear finds the object already in place to
    // answer.
    m_registered = m_connection.registerService(service);
}

// The name and the object go first so that no new calls are routed here. The thread must have
// ended before the object is deleted, since a handler could otherwise still be running in it.
FakeLogind::~FakeLogind() {
    if (m_connection.isConnected()) {
        m_connection.unregisterService(service);
        m_connection.unregisterObject(root, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(m_connection.name());
    m_thread.quit();
    m_thread.wait();
    delete m_object;
}

void FakeLogind::setKnowsPid(bool knows) {
    QMutexLocker lock(m_mutex.get());
    m_state->knowsPid = knows;
}

void FakeLogind::setAutoSession(bool supported) {
    QMutexLocker lock(m_mutex.get());
    m_state->autoSession = supported;
}

void FakeLogind::setReads(Reads reads) {
    QMutexLocker lock(m_mutex.get());
    m_state->reads = reads;
}

// Returns a copy made under the lock, so the caller can go through it while further calls are
// being recorded.
QStringList FakeLogind::calls() const {
    QMutexLocker lock(m_mutex.get());
    return m_state->calls;
}

int FakeLogind::sessionReads() const {
    QMutexLocker lock(m_mutex.get());
    return m_state->sessionReads;
}

// Only the name is dropped; the object stays registered, which is why comeBack has nothing but the
// name to take again.
void FakeLogind::leave() {
    if (m_connection.isConnected())
        m_connection.unregisterService(service);
    m_registered = false;
}

bool FakeLogind::comeBack() {
    m_registered = m_connection.isConnected() && m_connection.registerService(service);
    return m_registered;
}

// With a value, setActive(false) sends {"Active": false} and an empty list; without one, an empty
// map and ["Active"], so the receiver has to read the property itself.
void FakeLogind::announce(const QString& property, bool value, bool withValue) {
    QDBusMessage signal =
        QDBusMessage::createSignal(sessionPath, propertiesInterface, QStringLiteral("PropertiesChanged"));
    signal << sessionInterface << (withValue ? QVariantMap{{property, value}} : QVariantMap{})
           << (withValue ? QStringList{} : QStringList{property});
    m_connection.send(signal);
}

// The state changes before the signal leaves, so a read prompted by the signal gets the new value.
// The signal is sent even when the value is the same as before.
void FakeLogind::setLockedHint(bool locked, bool withValue) {
    {
        QMutexLocker lock(m_mutex.get());
        m_state->lockedHint = locked;
    }
    announce(QStringLiteral("LockedHint"), locked, withValue);
}

void FakeLogind::setActive(bool active, bool withValue) {
    {
        QMutexLocker lock(m_mutex.get());
        m_state->active = active;
    }
    announce(QStringLiteral("Active"), active, withValue);
}

// Leaves LockedHint as it is; a test that wants both calls setLockedHint as well.
void FakeLogind::lock() {
    m_connection.send(QDBusMessage::createSignal(sessionPath, sessionInterface, QStringLiteral("Lock")));
}

void FakeLogind::unlock() {
    m_connection.send(QDBusMessage::createSignal(sessionPath, sessionInterface, QStringLiteral("Unlock")));
}

void FakeLogind::prepareForSleep(bool start) {
    QDBusMessage signal =
        QDBusMessage::createSignal(root, managerInterface, QStringLiteral("PrepareForSleep"));
    signal << start;
    m_connection.send(signal);
}

FakeScreenSaver::FakeScreenSaver()
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                 uniqueConnectionName("fake-screensaver-"))) {
    if (m_connection.isConnected())
        m_registered = m_connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

FakeScreenSaver::~FakeScreenSaver() {
    QDBusConnection::disconnectFromBus(m_connection.name());
}

void FakeScreenSaver::activeChanged(bool active) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     QStringLiteral("org.freedesktop.ScreenSaver"),
                                                     QStringLiteral("ActiveChanged"));
    signal << active;
    m_connection.send(signal);
}

namespace {
const QString markerPath = QStringLiteral("/quillamore/test");
const QString markerInterface = QStringLiteral("org.quillamore.Test");
} // namespace

BusMarker::BusMarker(QDBusConnection bus)
    : m_bus(std::move(bus)) {
    // any sender: the marker is ours
    m_bus.connect(QString(), markerPath, markerInterface, QStringLiteral("Marker"), this, SLOT(marked(int)));
}

// Each flush waits for its own number: if marker 1 times out and arrives during the second flush,
// that flush still waits for 2. The sender must be on the same bus as the listener.
bool BusMarker::flush(const QDBusConnection& sender) {
    const int serial = ++m_sent;
    QDBusMessage signal = QDBusMessage::createSignal(markerPath, markerInterface, QStringLiteral("Marker"));
    signal << serial;
    QDBusConnection(sender).send(signal);
    return spinUntil([&] { return m_received >= serial; });
}

void BusMarker::marked(int serial) {
    m_received = std::max(m_received, serial);
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. It runs on the calling thread, between rounds of event handling.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace quillamore
