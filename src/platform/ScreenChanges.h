#pragma once

#include "platform/Notifications.h"
#include "platform/Screens.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

namespace quillamore {

// Turns a burst of display events, gathered by a platform's watcher, into at most one report: a change
// when the screens differ from those reported before, a blink when a monitor went away meanwhile but the
// screens came back as they were, and nothing otherwise.
class ScreenChanges {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // What the screens looked like when watching began, so the first burst is judged against them.
    void setScreens(const QList<Screen>& screens) { m_signature = signature(screens); }
    // An event that may change the screens; the report counts from the first one of the burst.
    void eventAt(TimePoint when);
    // In the burst being gathered a monitor was switched off or taken away.
    void monitorLeft() { m_monitorLeft = true; }
    // The burst is over and the screens read as `screens` now.
    void settle(const QList<Screen>& screens, TimePoint now, Notifications& notifications);

    // Everything of the screens that a report is about, in one comparable value.
    static QByteArray signature(const QList<Screen>& screens);

private:
    std::optional<TimePoint> m_began;
    bool m_monitorLeft = false;
    QByteArray m_signature;
};

} // namespace quillamore
