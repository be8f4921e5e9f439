#pragma once

#include "model/Display.h"
#include "model/SavedWindow.h"
#include "model/ShownDisplay.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace quillamore {

// The display map's arithmetic: how the desk is scaled into the view and where each part is drawn. The
// global space and the view both have y growing downwards, so nothing is flipped.

// Room kept free around the scaled desk, horizontally and vertically (both sides together).
inline constexpr double mapRoomX = 30;
inline constexpr double mapRoomY = 22;

struct MapFit {
    Rect bounds;      // the union of the display frames
    double scale = 0; // 0 when there is nothing to draw
    double ox = 0;
    double oy = 0;

    // Scales the union of the frames to fit a view of this size, centred.
    static MapFit of(const QList<Display>& displays, const QSizeF& size);

    // A rectangle of the global space in view coordinates.
    QRectF map(const Rect& r) const;
};

// A rectangle shrunk by `by` on every side, never below zero size.
QRectF insetBy(const QRectF& r, double by);

// A display's rounded rectangle: its mapped frame, inset 1.6.
QRectF displayShape(const MapFit& fit, const Display& display);
// A window's rounded rectangle, inset 1; nothing when it would be 1 point or less across either way.
std::optional<QRectF> windowShape(const MapFit& fit, const SavedWindow& window);
// The bar along the top of the primary display's shape.
QRectF primaryBar(const QRectF& displayShape);

// Circle corners of the background's dot grid, in rows of columns (the dots are 1.4 across).
QList<QPointF> dotGrid(const QSizeF& size);

// One numbered badge per display, in desk order.
struct MapBadge {
    QString id;
    int number = 0; // from 1, the display's place in desk order
    QString name;   // as the user sees it
    QRectF
        area; // the display's whole mapped frame: the badge is centred on it, a click anywhere in it counts
};
// Without a rule, a display shows its own name.
QList<MapBadge> mapBadges(const MapFit& fit, const QList<Display>& displays, const DisplayNameRule& name);

// What assistive technology and tool tips say for a badge; the tip names the display by its title, as the
// badge's number alone would not tell identical monitors apart for a pointer resting on it.
QString badgeAccessibleName(const MapBadge& badge, bool selectable);
QString badgeToolTip(const MapBadge& badge);

} // namespace quillamore
