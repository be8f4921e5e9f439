#pragma once

#include "model/Rect.h"
#include "platform/Screens.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <optional>

namespace quillamore {

// Where the menu panel opens. Everything here is in the y-up screen space (origin at the primary
// display's bottom-left, y upwards), like the screen list; `rootFromScreen` turns an answer into the
// root coordinates Qt places windows in.
struct MenuPlacement {
    Rect anchor;       // what the panel hangs from (or stands on): the tray icon, or an icon-sized
                       // rectangle around the click
    Rect visibleFrame; // of the chosen display

    static constexpr double assumedContentHeight = 360;
    static constexpr double maximumWidth = 350;

    // Picks the display and the anchor from the tray icon's rectangle, the click point when the menu was
    // opened by a click, and the screens in the platform's order (the primary first). Nothing when there
    // is no screen.
    static std::optional<MenuPlacement> choose(const Rect& anchor, const std::optional<QPointF>& click,
                                               const QList<Screen>& screens);

    // True when the anchor sits in the lower half of the visible frame (a panel along the bottom): the
    // menu then stands above the anchor and grows upwards, instead of hanging below it.
    bool opensUpward() const;

    // The panel's frame for a content height: as wide as fits up to 350 points, centred on the anchor,
    // 5 points off it, at most as tall as the room left inside an 8-point margin, at least 1 point.
    Rect frame(double contentHeight) const;

    friend bool operator==(const MenuPlacement&, const MenuPlacement&) = default;
};

// Conversions between the screen space and X root coordinates (top-left origin, y down), given the
// primary display's rectangle in root coordinates. Edges are rounded to whole pixels on the way to root.
QRect rootFromScreen(const Rect& screenRect, const QRect& primaryRoot);
Rect screenFromRoot(const QRect& rootRect, const QRect& primaryRoot);
// A pointer position is a pixel; its centre, so the point lies inside the display whose pixel it is.
QPointF screenPointFromRoot(const QPoint& rootPixel, const QRect& primaryRoot);

} // namespace quillamore
