#pragma once

#include "platform/kwin/ScriptBridge.h"
#include "platform/Screens.h"

#include <map>
#include <mutex>

namespace quillamore {

// The outputs as our KWin script last reported them (their work areas know the panels), identified by
// what KWin says of each monitor.
class KwinScreens : public Screens {
public:
    explicit KwinScreens(kwin::ScriptBridge& bridge);

    std::optional<QList<Screen>> screens() override;
    std::optional<QString> displayUuid(quint32 displayNumber) override;

private:
    kwin::ScriptBridge& m_bridge;
    std::mutex m_mutex;
    std::map<quint32, QString> m_ids;
};

} // namespace quillamore
