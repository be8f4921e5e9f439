/*
 * Tells the second report of a press that closed the menu from a new click: closedByPress notes
 * the time and clicked consumes it, so one note holds back one opening at most.
 */
#include "menu/MenuToggle.h"

#include <utility>

namespace quillamore {

MenuToggle::Step MenuToggle::clicked(bool menuOpen, qint64 nowMs) {
    const std::optional<qint64> closingPress = std::exchange(m_closingPressOnIcon, std::nullopt);
    if (menuOpen)
        return Step::close;
    if (closingPress && nowMs >= *closingPress && nowMs - *closingPress <= m_samePressMs)
        return Step::nothing;
    return Step::open;
}

void MenuToggle::closedByPress(bool onIcon, qint64 nowMs) {
    if (onIcon)
        m_closingPressOnIcon = nowMs;
    else
        m_closingPressOnIcon.reset();
}

} // namespace quillamore
