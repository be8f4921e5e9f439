#pragma once

#include "platform/Session.h"

#include <QDBusConnection>
#include <QElapsedTimer>

namespace quillamore {

// The caller's logind session as the session dictionary: LockedHint answers the screen-is-locked key,
// Active the on-console key. Without a bus or logind the dictionary is empty, so the session counts as
// active. Main thread; each call waits at most a bounded time for logind.
class LogindSession final : public Session {
public:
    explicit LogindSession(QDBusConnection bus = QDBusConnection::systemBus());

    std::optional<QVariant> sessionDictionary() override;

private:
    std::optional<QString> sessionPath();

    QDBusConnection m_bus;
    std::optional<QString> m_path;
    // a failed search is repeated only now and then, not on every tick
    QElapsedTimer m_lastSearch;
};

} // namespace quillamore
