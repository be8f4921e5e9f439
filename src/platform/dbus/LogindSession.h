#pragma once

#include "platform/Session.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace quillamore {

// The caller's logind session as the session dictionary: LockedHint answers the screen-is-locked key,
// Active the on-console key. Without a bus or logind the dictionary is empty, so the session counts as
// active.
//
// The session is read once and then kept up to date from logind's PropertiesChanged, so asking costs
// nothing while nothing changes; it is read again only when logind announces a property without its
// value, or when logind comes, goes or restarts. When logind stops answering, the last known state
// stands. Main thread, whose event loop delivers the signals; a read waits at most a bounded time.
class LogindSession final : public QObject, public Session {
    Q_OBJECT
public:
    explicit LogindSession(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~LogindSession() override;

    std::optional<QVariant> sessionDictionary() override;

signals:
    // The answer may differ from the last one: logind announced a change, came or went, or a read that
    // failed is due again. Nothing else asks logind, so idle costs nothing.
    void changed();

private slots:
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);
    void logindChanged();

private:
    std::optional<QString> sessionPath();
    void follow(const QString& path);
    void read();

    QDBusConnection m_bus;
    std::optional<QString> m_path;
    // the session whose PropertiesChanged reach us; empty while none is followed
    QString m_followed;
    // the last state logind gave, kept current by its signals
    std::optional<QVariantMap> m_known;
    bool m_stale = true;
    // a failed search is repeated only now and then, not on every tick
    QElapsedTimer m_lastSearch;
    // and so is a failed read
    QElapsedTimer m_lastFailure;
    // asks for the next try once it is due, while logind is there but gave no answer
    QTimer m_retry;
};

} // namespace quillamore
