/*
 * Lists the outputs of the last report as screens and remembers the id behind each display number,
 * so that displayUuid can answer from memory first.
 */
#include "platform/kwin/KwinScreens.h"

#include "platform/DisplayNumber.h"

namespace quillamore {

KwinScreens::KwinScreens(kwin::ScriptBridge& bridge)
    : m_bridge(bridge) {}

std::optional<QList<Screen>> KwinScreens::screens() {
    const auto report = m_bridge.report();
    // before the script's first report nothing is known, which is not "no screens"
    if (!report || report->unsupported || report->outputs.isEmpty())
        return std::nullopt;
    kwin::ScreenList list = kwin::screenList(report->outputs);
    std::lock_guard lock(m_mutex);
    // Entries are added and never removed, so the number of an output that has left still gives
    // its id.
    for (const auto& [number, id] : list.ids)
        m_ids[number] = id;
    return list.screens;
}

std::optional<QString> KwinScreens::displayUuid(quint32 displayNumber) {
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_ids.find(displayNumber); it != m_ids.end())
            return it->second;
    }
    const auto report = m_bridge.report();
    if (!report)
        return std::nullopt;
    // Reached when screens() has not listed the number yet.
    for (const QString& id : kwin::displayIds(report->outputs))
        if (quillamore::displayNumber(id) == displayNumber)
            return id;
    return std::nullopt;
}

} // namespace quillamore
