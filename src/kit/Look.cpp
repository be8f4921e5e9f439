/*
 * Derives fonts, symbol sizes and colours from the QFont or QPalette passed in, so the views
 * follow the desktop; nothing is kept between calls. The quieter shades are blended by mix from
 * the palette's own text and window colours, while the accent and status colours come in pairs,
 * one of which isDark picks.
 */
#include "kit/Look.h"

#include "kit/Colors.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quillamore::look {

QFont scaled(const QFont& base, double factor, std::optional<QFont::Weight> weight) {
    QFont result = base;
    // A QFont is sized in points or in pixels, and the unit not in use reads -1. A 13-pixel font
    // at 0.88 comes to 11.44, rounded to 11.
    if (base.pointSizeF() > 0)
        result.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        result.setPixelSize(std::max(1, int(std::lround(base.pixelSize() * factor))));
    if (weight)
        result.setWeight(*weight);
    return result;
}

QFont font(const QFont& base, TextSize size, QFont::Weight weight) {
    // the menu's sizes against a 13-point body text, with the small sizes kept readable on Linux desktops
    // whose body text is smaller
    static constexpr double caption = 0.88, callout = 0.95, title = 1.3;
    const double factor = size == TextSize::caption   ? caption
                          : size == TextSize::callout ? callout
                          : size == TextSize::title   ? title
                                                      : 1.0;
    return scaled(base, factor, weight);
}

int symbolSize(const QFont& font) {
    // A font 18 high gives 18.9, so 19; tiny fonts stop at 10.
    return std::max(10, int(std::lround(QFontMetricsF(font).height() * 1.05)));
}

QColor mix(const QColor& a, const QColor& b, double towardsB) {
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    // 0 gives a and 1 gives b: from 1.0 towards 0.5 at 0.4 is 0.8.
    const auto blend = [&](float p, float q) { return float(p + (q - p) * towardsB); };
    return QColor::fromRgbF(blend(x.redF(), y.redF()), blend(x.greenF(), y.greenF()),
                            blend(x.blueF(), y.blueF()), blend(x.alphaF(), y.alphaF()));
}

QColor secondary(const QPalette& palette) {
    return mix(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.4);
}

QColor accent(const QPalette& palette) {
    return isDark(palette) ? mint() : pine();
}

QColor onAccent(const QPalette& palette) {
    return isDark(palette) ? QColor(0x0d, 0x2b, 0x22) : QColor(Qt::white);
}

QColor good(const QPalette& palette) {
    return isDark(palette) ? QColor(0x33, 0xd1, 0x7a) : QColor(0x1a, 0x78, 0x4d);
}

QColor warning(const QPalette& palette) {
    return isDark(palette) ? QColor(0xff, 0xa3, 0x48) : QColor(0xad, 0x48, 0x00);
}

QColor destructive(const QPalette& palette) {
    return isDark(palette) ? QColor(0xff, 0x6b, 0x61) : QColor(0xc4, 0x2b, 0x1c);
}

QColor divider(const QPalette& palette) {
    // Starts from the window colour, unlike secondary, so the small factor keeps the line faint.
    return mix(palette.color(QPalette::Window), palette.color(QPalette::WindowText), 0.14);
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace quillamore::look
