/*
 * Tells whether displays were swapped or only rearranged, matching them by id so list order does
 * not matter.
 */
#include "model/DisplayConfigurationChange.h"

#include <algorithm>

namespace quillamore {

DisplayConfigurationChange compare(const QList<Display>& saved, const QList<Display>& current) {
    if (Display::key(saved) != Display::key(current))
        return DisplayConfigurationChange::hardware;
    // Name and visible are left out, so a panel that only shrinks the usable area still gives
    // same.
    for (const Display& s : saved) {
        const bool found = std::any_of(current.begin(), current.end(), [&](const Display& c) {
            return c.id == s.id && c.frame == s.frame && c.primary == s.primary;
        });
        if (!found)
            return DisplayConfigurationChange::geometry;
    }
    return DisplayConfigurationChange::same;
}

} // namespace quillamore
