#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;

namespace quillamore {

class Remote;
class RemoteAdaptor;

// One running Quillamore per user session: the running program owns the session-bus name
// org.quillamore.Quillamore; a later launch asks it to show itself and leaves. Without a session bus
// that answers, a lock file in the runtime folder keeps the later launch out instead. The object it
// exports also takes the commands of key bindings and scripts (RemoteAdaptor).
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString lockFile = defaultLockFile(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // quillamore.lock in the runtime folder, else in the application's data folder.
    static QString defaultLockFile();

    // True when this process now owns the name, or holds the lock file when no session bus answers.
    // Either is kept until this object goes.
    bool claim();
    // Asks the program that owns the name to show itself.
    static void activateRunning();

    static QString serviceName();
    static QString objectPath();

    // The running program the bus's commands go to; must outlive this object or be unset first.
    void setRemote(Remote* remote);
    // The program's published state changed: tells the bus what changed of it.
    void publishChanges();

public slots:
    void Activate();

signals:
    // Another launch asked this program to show itself.
    void activated();

private:
    bool claimLockFile();

    QString m_lockFile;
    std::unique_ptr<QLockFile> m_lock;
    RemoteAdaptor* m_adaptor;
    bool m_owned = false;
};

} // namespace quillamore
