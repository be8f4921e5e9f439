#pragma once

// A StatusNotifierItem host, as Plasma's panel is one: org.kde.StatusNotifierWatcher on a session bus, with
// a host registered, so a program shows its tray icon there; the test clicks the icon through the item.
// It answers on a thread of its own: a program registers its icon with a call that waits for the answer,
// while the test waits for the program.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <mutex>

namespace quillamore::e2e {

class TrayHost : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    ~TrayHost() override {
        m_thread.quit();
        m_thread.wait();
    }

    // Takes the watcher's name and path on the bus; false when another has them.
    bool serve(QDBusConnection bus) {
        m_bus = bus;
        moveToThread(&m_thread);
        m_thread.start();
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                  QDBusConnection::ExportScriptableSlots |
                                      QDBusConnection::ExportAllProperties) &&
               bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    bool hostRegistered() const { return true; }
    QStringList items() const {
        std::lock_guard lock(m_mutex);
        return m_items;
    }
    int protocolVersion() const { return 0; }

    // A click on the first icon at (x, y) of the screen: the item's Activate.
    bool activate(int x, int y) {
        const QStringList known = items();
        if (known.isEmpty())
            return false;
        QString service = known.constFirst();
        QString path = QStringLiteral("/StatusNotifierItem");
        // an item may name itself by service and path together
        if (const qsizetype slash = service.indexOf(u'/'); slash > 0) {
            path = service.mid(slash);
            service = service.left(slash);
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        call << x << y;
        return m_bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        // a bare path names an item of the caller's own connection
        const QString item = service.startsWith(u'/') ? message().service() + service : service;
        {
            std::lock_guard lock(m_mutex);
            if (!m_items.contains(item))
                m_items.append(item);
        }
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

private:
    QDBusConnection m_bus{QString()};
    QThread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_items;
};

} // namespace quillamore::e2e
