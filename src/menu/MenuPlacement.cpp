#include "menu/MenuPlacement.h"

#include <algorithm>
#include <cmath>

namespace quillamore {
namespace {

constexpr double largestMargin = 8;
constexpr double marginFraction = 0.25;
constexpr double anchorGap = 5;
constexpr double smallestHeight = 1;
constexpr double clickSlop = 1;

// Half-open on the far edges, so a point on the line between two side-by-side displays belongs to one.
bool contains(const Rect& r, const QPointF& p) {
    return p.x() >= r.minX() && p.x() < r.maxX() && p.y() >= r.minY() && p.y() < r.maxY();
}

// Rectangles that only touch along an edge do not count.
bool overlaps(const Rect& a, const Rect& b) {
    return std::max(a.minX(), b.minX()) < std::min(a.maxX(), b.maxX()) &&
           std::max(a.minY(), b.minY()) < std::min(a.maxY(), b.maxY());
}

Rect inset(const Rect& r, double by) {
    return Rect{r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

} // namespace

std::optional<MenuPlacement> MenuPlacement::choose(const Rect& anchor, const std::optional<QPointF>& click,
                                                   const QList<Screen>& screens) {
    if (screens.isEmpty())
        return std::nullopt;
    if (click) {
        for (const Screen& screen : screens) {
            if (!contains(screen.frame, *click))
                continue;
            if (contains(inset(anchor, -clickSlop), *click))
                return MenuPlacement{anchor, screen.visibleFrame};
            // the click was on another display's tray than the one the icon's geometry names
            const Rect moved{click->x() - anchor.width / 2, click->y() - anchor.height / 2, anchor.width,
                             anchor.height};
            return MenuPlacement{moved, screen.visibleFrame};
        }
    }
    for (const Screen& screen : screens) {
        if (overlaps(screen.frame, anchor))
            return MenuPlacement{anchor, screen.visibleFrame};
    }
    // the list starts with the primary, the display a tray without geometry most likely sits on
    return MenuPlacement{anchor, screens.first().visibleFrame};
}

bool MenuPlacement::opensUpward() const {
    const double anchorMiddle = anchor.minY() + anchor.height / 2;
    const double visibleMiddle = visibleFrame.minY() + visibleFrame.height / 2;
    return anchorMiddle < visibleMiddle;
}

Rect MenuPlacement::frame(double contentHeight) const {
    const Rect& v = visibleFrame;
    const double margin =
        std::min(marginFraction * v.height, std::min(marginFraction * v.width, largestMargin));
    const Rect room = inset(v, margin);
    const double width = std::min(room.width, maximumWidth);
    const double wanted = std::max(std::ceil(contentHeight), smallestHeight);
    const double x = std::min(
        room.maxX() - width, std::max(room.minX(), std::floor(anchor.minX() + anchor.width / 2 - width / 2)));

    if (opensUpward()) {
        // the mirror image: a fixed bottom edge above the anchor, at least 1 point below the room's top
        const double bottom =
            std::max(std::min(room.maxY() - smallestHeight, anchor.maxY() + anchorGap), room.minY());
        const double height = std::min(room.maxY() - bottom, wanted);
        return Rect{x, bottom, width, height};
    }
    const double top =
        std::min(std::max(room.minY() + smallestHeight, anchor.minY() - anchorGap), room.maxY());
    const double height = std::min(top - room.minY(), wanted);
    return Rect{x, top - height, width, height};
}

QRect rootFromScreen(const Rect& screenRect, const QRect& primaryRoot) {
    // the primary's bottom edge is y = 0 in the screen space; QRect::bottom() is one pixel short of it
    const double primaryBottom = primaryRoot.y() + primaryRoot.height();
    const int left = static_cast<int>(std::lround(primaryRoot.x() + screenRect.minX()));
    const int right = static_cast<int>(std::lround(primaryRoot.x() + screenRect.maxX()));
    const int top = static_cast<int>(std::lround(primaryBottom - screenRect.maxY()));
    const int bottom = static_cast<int>(std::lround(primaryBottom - screenRect.minY()));
    return QRect(left, top, right - left, bottom - top);
}

Rect screenFromRoot(const QRect& rootRect, const QRect& primaryRoot) {
    const double primaryBottom = primaryRoot.y() + primaryRoot.height();
    return Rect{static_cast<double>(rootRect.x() - primaryRoot.x()),
                primaryBottom - (rootRect.y() + rootRect.height()), static_cast<double>(rootRect.width()),
                static_cast<double>(rootRect.height())};
}

QPointF screenPointFromRoot(const QPoint& rootPixel, const QRect& primaryRoot) {
    const double primaryBottom = primaryRoot.y() + primaryRoot.height();
    return QPointF(rootPixel.x() + 0.5 - primaryRoot.x(), primaryBottom - (rootPixel.y() + 0.5));
}

} // namespace quillamore
