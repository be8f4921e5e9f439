/*
 * Derives an order-independent key from a list of displays, and sorts such a list by position.
 */
#include "model/Display.h"

#include <QStringList>

#include <algorithm>

namespace quillamore {

QString Display::key(const QList<Display>& displays) {
    QStringList ids;
    ids.reserve(displays.size());
    for (const Display& display : displays)
        ids.append(display.id);
    // QString's operator< compares UTF-16 code units; ids are ASCII, so this is code-point order
    std::sort(ids.begin(), ids.end());
    // Displays B, A and A, B both give "A|B"; an empty list gives an empty string.
    return ids.join(QLatin1Char('|'));
}

QList<Display> Display::ordered(const QList<Display>& displays) {
    QList<Display> result = displays;
    // Top-left corners (1920, 0), (0, 1080), (0, 0) come out as (0, 0), (0, 1080), (1920, 0).
    std::stable_sort(result.begin(), result.end(), [](const Display& a, const Display& b) {
        if (a.frame.minX() != b.frame.minX())
            return a.frame.minX() < b.frame.minX();
        if (a.frame.minY() != b.frame.minY())
            return a.frame.minY() < b.frame.minY();
        return a.id < b.id;
    });
    return result;
}

} // namespace quillamore
