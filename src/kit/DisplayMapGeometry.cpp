/*
 * Turns desk coordinates into the shapes and texts of a small display map, without drawing.
 * MapFit::of finds one scale and offset for all displays, and the shapes of displays, windows and
 * badges go through that fit, so one picture must use a single fit throughout. The fit has to be
 * made anew when the displays or the view size change.
 */
#include "kit/DisplayMapGeometry.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace quillamore {
namespace {

struct Text {
    // Lets the free functions below translate under the DisplayMap context.
    Q_DECLARE_TR_FUNCTIONS(DisplayMap)
};

constexpr double displayInset = 1.6;
constexpr double windowInset = 1;
constexpr double barOffset = 2;
constexpr double barHeight = 2;
constexpr double barShortest = 1;
constexpr double dotStart = 7;
constexpr double dotSpacing = 11;

} // namespace

MapFit MapFit::of(const QList<Display>& displays, const QSizeF& size) {
    MapFit fit;
    if (!displays.isEmpty()) {
        // Starts from a real display, not from zero: displays may lie at negative coordinates, and
        // zero would stretch the bounds to the origin.
        double left = displays.first().frame.minX();
        double top = displays.first().frame.minY();
        double right = displays.first().frame.maxX();
        double bottom = displays.first().frame.maxY();
        for (const Display& d : displays) {
            left = std::min(left, d.frame.minX());
            top = std::min(top, d.frame.minY());
            right = std::max(right, d.frame.maxX());
            bottom = std::max(bottom, d.frame.maxY());
        }
        fit.bounds = Rect{left, top, right - left, bottom - top};
    }
    if (!fit.bounds.isEmpty()) {
        // The smaller ratio fits both ways: bounds of 3840 by 1080 in a free 384 by 200 give 0.1,
        // not 0.185.
        const double s = std::min((size.width() - mapRoomX) / fit.bounds.width,
                                  (size.height() - mapRoomY) / fit.bounds.height);
        // a view smaller than the free room, or a size that is not a number
        fit.scale = s >= 0 && std::isfinite(s) ? s : 0;
    }
    // Half of what the scaled desk leaves over goes on each side, which centres it.
    fit.ox = (size.width() - fit.scale * fit.bounds.width) / 2;
    fit.oy = (size.height() - fit.scale * fit.bounds.height) / 2;
    return fit;
}

QRectF MapFit::map(const Rect& r) const {
    // Measured from the corner of the bounds: with bounds starting at -1920 and a scale of 0.1, a
    // frame at -960 lands 96 right of ox.
    return QRectF(ox + scale * (r.minX() - bounds.minX()), oy + scale * (r.minY() - bounds.minY()),
                  scale * r.width, scale * r.height);
}

QRectF insetBy(const QRectF& r, double by) {
    return QRectF(r.x() + by, r.y() + by, std::max(0.0, r.width() - 2 * by),
                  std::max(0.0, r.height() - 2 * by));
}

QRectF displayShape(const MapFit& fit, const Display& display) {
    return insetBy(fit.map(display.frame), displayInset);
}

std::optional<QRectF> windowShape(const MapFit& fit, const SavedWindow& window) {
    const QRectF shape = insetBy(fit.map(window.frame), windowInset);
    // A window too small to see is left out: 20 wide at a scale of 0.1 is 2, and the inset leaves
    // 0.
    if (!(shape.width() > 1 && shape.height() > 1))
        return std::nullopt;
    return shape;
}

QRectF primaryBar(const QRectF& displayShape) {
    // On a shape 3 wide the insets would give -1, so the shortest length keeps a bar there.
    return QRectF(displayShape.x() + barOffset, displayShape.y() + barOffset,
                  std::max(displayShape.width() - 2 * barOffset, barShortest), barHeight);
}

QList<QPointF> dotGrid(const QSizeF& size) {
    QList<QPointF> dots;
    // Goes column by column: a size of 30 by 20 has dots at x 7, 18 and 29 and y 7 and 18, six in
    // all.
    for (double x = dotStart; x < size.width(); x += dotSpacing) {
        for (double y = dotStart; y < size.height(); y += dotSpacing)
            dots.append(QPointF(x, y));
    }
    return dots;
}

QList<MapBadge> mapBadges(const MapFit& fit, const QList<Display>& displays, const DisplayNameRule& name) {
    QList<MapBadge> badges;
    const QList<ShownDisplay> shown = shownDisplays(displays, name);
    const QList<Display> ordered = Display::ordered(displays);
    badges.reserve(ordered.size());
    // Both lists are read by the same index, so shownDisplays must keep the order and length of
    // Display::ordered, or a badge would name another display.
    for (qsizetype i = 0; i < ordered.size(); ++i)
        badges.append(MapBadge{shown[i].id, shown[i].number, shown[i].name, fit.map(ordered[i].frame)});
    return badges;
}

QString badgeAccessibleName(const MapBadge& badge, bool selectable) {
    // As text, the number can go in with the name in one arg call, which leaves a "%1" inside a
    // display's name alone.
    const QString number = QString::number(badge.number);
    if (selectable)
        return Text::tr("Move focused window to display %1, %2").arg(number, badge.name);
    return Text::tr("Display %1, %2").arg(number, badge.name);
}

QString badgeToolTip(const MapBadge& badge) {
    return Text::tr("Move focused window to %1").arg(displayTitle(badge.number, badge.name));
}

} // namespace quillamore
