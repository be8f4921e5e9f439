#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>

#include <optional>

namespace quillamore {

// The program's own symbols (":/icons/NAME.svg", named like the symbols they stand for, e.g. "pin",
// "arrow.counterclockwise"). They are drawn in black on a 24-unit grid and take the colour they are
// shown in, so one set serves light and dark palettes.
namespace icons {

// The symbol in `color`, `size` device-independent pixels square, sharp at the pixel ratio given; an
// empty pixmap for an unknown name.
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// The symbol as a control in `mode` shows it: in `color` (none: the drawing's own colours, as the mark's),
// and disabled in `palette`'s disabled text colour (made legible, as controls::disabledInk), a drawing in
// its own colours faded, as the desktop shows disabled text. Controls pass their own palette.
QPixmap pixmap(const QString& name, int size, const std::optional<QColor>& color, QIcon::Mode mode,
               const QPalette& palette, qreal devicePixelRatio);

// The tray icon: the program's tile, readable on light and dark panels, drawn for the pixel ratio it is
// painted at.
QIcon trayIcon();
// The same tile in its own colours, `size` device-independent pixels square: the program's mark where a
// window speaks for it.
QPixmap mark(int size, qreal devicePixelRatio = 1.0);
// The mark's name among the symbols.
QString markName();

} // namespace icons

} // namespace quillamore
