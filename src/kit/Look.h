#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>

#include <optional>

namespace quillamore {

// The views' look: sizes relative to the desktop's font, colours from the desktop's palette.
namespace look {

enum class TextSize { body, caption, callout, title };

// `base` at `factor` times its size, in whichever unit it is given; in `weight` when one is given, else
// in the base's own.
QFont scaled(const QFont& base, double factor, std::optional<QFont::Weight> weight = std::nullopt);
QFont font(const QFont& base, TextSize size, QFont::Weight weight = QFont::Normal);
// Symbols a little taller than the text they stand next to.
int symbolSize(const QFont& font);

// Blends every channel, the alpha too.
QColor mix(const QColor& a, const QColor& b, double towardsB);
// Text that says less: between the text and the window colours.
QColor secondary(const QPalette& palette);
// The program's own green, light enough to read on a dark palette.
QColor accent(const QPalette& palette);
// Marks drawn over the accent: white on the light palette's dark green, deep green on the dark one's mint.
QColor onAccent(const QPalette& palette);
QColor good(const QPalette& palette);
QColor warning(const QPalette& palette);
// Red enough to warn on light and dark palettes.
QColor destructive(const QPalette& palette);
// The one-pixel lines between the parts of a view.
QColor divider(const QPalette& palette);

QPainterPath roundedPath(const QRectF& rect, double radius);

} // namespace look

} // namespace quillamore
