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
// mutter's display configuration; without the extension, mutter's logical monitors alone.
class GnomeScreens : public Screens {
public:
    explicit GnomeScreens(gnome::ShellBus bus = gnome::ShellBus());

    std::optional<QList<Screen>> screens() override;
    std::optional<QString> displayUuid(quint32 displayNumber) override;
    QHash<QString, QString> formerIds() override;

    // The monitors changed: their identities are read again.
    void invalidate() { ++m_generation; }
    void setTimeout(double seconds) { m_timeoutMs = std::max(1, int(seconds * 1000)); }

private:
    std::optional<QList<gnome::MonitorIdentity>> identities(bool fresh, QVariant* currentState);

    gnome::ShellBus m_bus;
    int m_timeoutMs = 1000;
    std::atomic<quint64> m_generation{1};
    std::mutex m_mutex; // guards everything below
    std::optional<QList<gnome::MonitorIdentity>> m_identities;
    quint64 m_identitiesGeneration = 0;
    std::map<quint32, QString> m_uuids;
    QHash<QString, QString> m_formerIds;
};

} // namespace quillamore
