#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

namespace quillamore {

// A stand-in for systemd-logind on the desk's private system bus: the Manager with GetSessionByPID,
// GetSession and the PrepareForSleep signal, and one session with LockedHint and Active (read through
// org.freedesktop.DBus.Properties, announced by PropertiesChanged) and the Lock and Unlock signals.
//
// It answers calls on a thread of its own, on a connection of its own, so the code under test can call
// it synchronously from the main thread.
class FakeLogind {
public:
    static inline const QString sessionId = QStringLiteral("c1");
    static inline const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");

    // How GetAll on the session is answered.
    enum class Reads { Answer, Fail, Stall };

    struct State {
        bool lockedHint = false;
        bool active = true;
        bool knowsPid = true;    // GetSessionByPID finds the caller's session
        bool autoSession = true; // /session/auto answers
        QStringList calls;       // "Interface.Member" of every call received, in order

        Reads reads = Reads::Answer;
        int sessionReads = 0; // GetAll calls on the session object received, answered or not
    };

    FakeLogind();
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    // Whether it owns org.freedesktop.login1.
    bool isRegistered() const { return m_registered; }
    QDBusConnection connection() const { return m_connection; }

    void setKnowsPid(bool knows);
    void setAutoSession(bool supported);
    void setReads(Reads reads);
    QStringList calls() const;
    int sessionReads() const;

    // Give up org.freedesktop.login1 and take it again, as a restarting logind would; the connection
    // stays.
    void leave();
    bool comeBack();

    // Change the property and announce it with PropertiesChanged (with the value, or only invalidated).
    void setLockedHint(bool locked, bool withValue = true);
    void setActive(bool active, bool withValue = true);
    void lock();
    void unlock();
    void prepareForSleep(bool start);

private:
    class Object;
    void announce(const QString& property, bool value, bool withValue);

    std::shared_ptr<QMutex> m_mutex;
    std::shared_ptr<State> m_state;
    QThread m_thread;
    QDBusConnection m_connection;
    Object* m_object = nullptr;
    bool m_registered = false;
};

// A stand-in for the session's screen saver: owns org.freedesktop.ScreenSaver and announces
// ActiveChanged.
class FakeScreenSaver {
public:
    FakeScreenSaver();
    ~FakeScreenSaver();
    bool isRegistered() const { return m_registered; }
    QDBusConnection connection() const { return m_connection; }
    void activeChanged(bool active);

private:
    QDBusConnection m_connection;
    bool m_registered = false;
};

// Tells when everything a sender sent before its marker has been delivered to this process: messages of
// one sender arrive in order, so once the marker is in, earlier signals have been dispatched too.
class BusMarker : public QObject {
    Q_OBJECT
public:
    // Listens on `bus` (the connection the code under test uses).
    explicit BusMarker(QDBusConnection bus);
    // Sends a marker from `sender` and waits (handling events) until it came back; false on timeout.
    bool flush(const QDBusConnection& sender);

private slots:
    void marked(int serial);

private:
    QDBusConnection m_bus;
    int m_sent = 0;
    int m_received = 0;
};

// Handles events until `condition` holds; false after `timeoutMs`.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

} // namespace quillamore
