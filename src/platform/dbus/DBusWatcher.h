#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusServiceWatcher;

namespace quillamore {

class Notifications;

// Turns logind's and the screen saver's signals into the program's notifications, each once, on the
// main thread: sleep and wake (PrepareForSleep), the session becoming inactive or active again (its
// Active property), and the screen locking and unlocking (the session's Lock/Unlock and LockedHint, the
// screen saver's ActiveChanged). A bus or service that is not there simply never speaks.
class DBusWatcher final : public QObject {
    Q_OBJECT
public:
    DBusWatcher(Notifications& notifications, QDBusConnection systemBus = QDBusConnection::systemBus(),
                QDBusConnection sessionBus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DBusWatcher() override;

    // The session whose signals are followed; empty while none is known.
    QString sessionPath() const { return m_sessionPath; }

private slots:
    void prepareForSleep(bool start);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);
    void sessionLocked();
    void sessionUnlocked();
    void screenSaverActiveChanged(bool active);
    void logindAppeared();

private:
    void followSession();
    void readSessionState(bool notify);
    void applySessionState(const QVariantMap& properties, bool notify);
    void setLocked(bool locked, bool notify);
    void setActive(bool active, bool notify);

    Notifications& m_notifications;
    QDBusConnection m_system;
    QDBusConnection m_session;
    QDBusServiceWatcher* m_logindWatcher = nullptr;
    QString m_sessionPath;
    bool m_locked = false;
    bool m_active = true;
    bool m_sleeping = false;
};

} // namespace quillamore
