#pragma once

#include "platform/Notifications.h"
#include "platform/Screens.h"

#include <QByteArray>
#include <QList>
#include <QTimer>

#include <chrono>
#include <optional>

namespace quillamore {

// Turns a burst of display events, which a platform's watcher hears, into at most one report: a change
// when the screens differ from those reported before, a blink when a monitor went away meanwhile but the
// screens came back as they were, and nothing otherwise. Lives on the main thread.
class ScreenChanges {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // `settle`: how long events are gathered before the screens are read; `retry`: how soon a read that
    // failed is tried again, rather than miss the change.
    ScreenChanges(Screens& screens, Notifications& notifications, std::chrono::milliseconds settle,
                  std::chrono::milliseconds retry);
    ScreenChanges(const ScreenChanges&) = delete;
    ScreenChanges& operator=(const ScreenChanges&) = delete;

    // The screens as they are now are the ones the first burst is judged against.
    void start();
    // An event that may change the screens: the burst goes on, and its report counts from its first event.
    void eventCame();
    // In the burst being gathered a monitor was switched off or taken away.
    void monitorLeft() { m_monitorLeft = true; }
    void setSettleInterval(int milliseconds) { m_settle.setInterval(milliseconds); }

    // The burst is over: reads the screens and reports, or tries again in a moment when the read failed.
    void compare();
    // The same with the screens read and the time given.
    void eventAt(TimePoint when);
    void settle(const QList<Screen>& screens, TimePoint now);

    // Everything of the screens that a report is about, in one comparable value: also the displays'
    // ids, as a monitor whose EDID changes while connected (a KVM or dock switching sources) is
    // another monitor in the same place.
    QByteArray signature(const QList<Screen>& screens);

private:
    Screens& m_screens;
    Notifications& m_notifications;
    QTimer m_settle;
    QTimer m_retry;
    std::optional<TimePoint> m_began;
    bool m_monitorLeft = false;
    QByteArray m_signature;
};

// Reports the screens' power saving by its turns only: a first reading of "on" says nothing, as the
// screens are taken to be on until told otherwise.
class ScreenPower {
public:
    void heard(bool on, Notifications& notifications);

private:
    std::optional<bool> m_on;
};

} // namespace quillamore
