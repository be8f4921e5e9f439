#include "platform/gnome/GnomeScreens.h"

namespace quillamore {

using gnome::Answer;

GnomeScreens::GnomeScreens(gnome::ShellBus bus)
    : m_bus(std::move(bus)) {}

std::optional<QList<gnome::MonitorIdentity>> GnomeScreens::identities(bool fresh, QVariant* currentState) {
    const quint64 generation = m_generation;
    if (!fresh && !currentState) {
        std::lock_guard lock(m_mutex);
        if (m_identities && m_identitiesGeneration == generation)
            return m_identities;
    }
    const Answer state = m_bus.callDisplayConfig(QStringLiteral("GetCurrentState"), m_timeoutMs);
    if (!state.ok() || state.values.size() < 4)
        return std::nullopt;
    // GetResources hands out the EDID blocks, which make the same ids as on X11; mutter may lack it
    const Answer resources = m_bus.callDisplayConfig(QStringLiteral("GetResources"), m_timeoutMs);
    const QVariant stateValue(state.values);
    auto read =
        gnome::monitorIdentities(stateValue, resources.ok() ? QVariant(resources.values) : QVariant());
    if (!read)
        return std::nullopt;
    if (currentState)
        *currentState = stateValue;
    std::lock_guard lock(m_mutex);
    m_identities = read;
    m_identitiesGeneration = generation;
    return read;
}

std::optional<QList<Screen>> GnomeScreens::screens() {
    // read before asking, so a change heard during the read makes the next one ask again
    const quint64 generation = m_screensGeneration;
    {
        std::lock_guard lock(m_mutex);
        if (m_screens && m_screensReadAt == generation)
            return m_screens;
    }
    const Answer answer = m_bus.callShell(QStringLiteral("GetMonitors"), m_timeoutMs);
    std::optional<QList<gnome::ShellMonitor>> monitors;
    QVariant currentState;
    std::optional<QList<gnome::MonitorIdentity>> known;
    if (answer.ok() && !answer.values.isEmpty()) {
        monitors = gnome::shellMonitors(answer.values.constFirst());
        if (!monitors)
            return std::nullopt;
        known = identities(false, nullptr);
    } else if (answer.kind == Answer::Kind::absent) {
        // no extension: the monitors are still mutter's, only their panels are unknown
        known = identities(true, &currentState);
        if (known)
            monitors = gnome::logicalMonitors(currentState);
    } else {
        return std::nullopt; // a late answer is not a change of monitors
    }
    if (!monitors || !known)
        return std::nullopt;
    auto list = gnome::screenList(*monitors, *known);
    if (!list) {
        // the identities held may be older than the monitors: one fresh read
        known = identities(true, nullptr);
        if (!known)
            return std::nullopt;
        list = gnome::screenList(*monitors, *known);
        if (!list)
            return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    m_uuids = list->uuids;
    m_formerIds = list->formerIds;
    m_screens = list->screens;
    m_screensReadAt = generation;
    return list->screens;
}

std::optional<QString> GnomeScreens::displayUuid(quint32 displayNumber) {
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_uuids.find(displayNumber); it != m_uuids.end())
            return it->second;
    }
    const auto known = identities(false, nullptr);
    if (!known)
        return std::nullopt;
    QList<DisplaySource> sources;
    for (const gnome::MonitorIdentity& identity : *known)
        sources.append(identity.source());
    const QStringList ids = displayIds(sources);
    for (qsizetype i = 0; i < known->size(); ++i)
        if (gnome::displayNumber(known->at(i).connector) == displayNumber)
            return ids[i];
    return std::nullopt;
}

QHash<QString, QString> GnomeScreens::formerIds() {
    std::lock_guard lock(m_mutex);
    return m_formerIds;
}

} // namespace quillamore
