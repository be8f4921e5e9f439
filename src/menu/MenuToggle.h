#pragma once

#include <QtGlobal>

#include <optional>

namespace quillamore {

// What a click on the tray icon does to the menu. While the menu is open it takes every press outside
// itself and closes on it; a press on the tray icon must then end there, even when the icon reports the
// same press as a click of its own right after: that report must not open the menu again.
class MenuToggle {
public:
    enum class Step { open, close, nothing };

    // The same press arrives at the icon within this many milliseconds, unless it was a second click
    // (which would count as a double click anyway).
    explicit MenuToggle(qint64 samePressMs)
        : m_samePressMs(samePressMs) {}

    // The tray icon was clicked at `nowMs` (a monotonic clock).
    Step clicked(bool menuOpen, qint64 nowMs);

    // The open menu closed because of a press outside it at `nowMs`; `onIcon`: the press was on the tray
    // icon.
    void closedByPress(bool onIcon, qint64 nowMs);

private:
    qint64 m_samePressMs;
    std::optional<qint64> m_closingPressOnIcon;
};

} // namespace quillamore
