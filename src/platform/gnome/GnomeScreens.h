#pragma once

#include "platform/gnome/ShellBus.h"
#include "platform/gnome/ShellFacts.h"
#include "platform/Screens.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace quillamore {

// Screens from the Shell extension's monitors (their work areas know the panels), identities from
// mutter's display configuration; without the extension, mutter's logical monitors alone. A read stands
// until the watcher hears something it could see differently: while nothing changes, nothing is asked.
class GnomeScreens : public Screens {
public:
    explicit GnomeScreens(gnome::ShellBus bus = gnome::ShellBus());

    std::optional<QList<Screen>> screens() override;
    std::optional<QString> displayUuid(quint32 displayNumber) override;
    QHash<QString, QString> formerIds() override;

    // The monitors changed: their identities are read again, and the screens.
    void invalidate() {
        ++m_generation;
        ++m_screensGeneration;
    }
    // The work areas, or the one who tells them, may have changed: the screens are read again.
    void screensMayHaveChanged() { ++m_screensGeneration; }
    void setTimeout(double seconds) { m_timeoutMs = std::max(1, int(seconds * 1000)); }

private:
    std::optional<QList<gnome::MonitorIdentity>> identities(bool fresh, QVariant* currentState);

    gnome::ShellBus m_bus;
    int m_timeoutMs = 1000;
    std::atomic<quint64> m_generation{1};
    std::atomic<quint64> m_screensGeneration{1};
    std::mutex m_mutex; // guards everything below
    std::optional<QList<gnome::MonitorIdentity>> m_identities;
    quint64 m_identitiesGeneration = 0;
    std::map<quint32, QString> m_uuids;
    QHash<QString, QString> m_formerIds;
    std::optional<QList<Screen>> m_screens;
    quint64 m_screensReadAt = 0;
};

} // namespace quillamore
