/*
 * Answers tool-tip events for cut text and works out the colours of disabled controls and of
 * switches. The colours are computed from the palette on each call, so nothing has to be refreshed
 * when the theme changes.
 */
#include "kit/ControlParts.h"

#include "kit/Colors.h"
#include "kit/Look.h"

#include <QHelpEvent>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

namespace quillamore::controls {

// The event must be a tool-tip event, as the cast does not check it.
bool showCutText(QWidget* control, QEvent* event, const QString& text) {
    if (control->width() < control->sizeHint().width() && !text.isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, control);
    } else {
        QToolTip::hideText();
        // Left unaccepted, the event goes on to the parent widget, which may have a tip of its
        // own.
        event->ignore();
    }
    return true;
}

QColor disabledInk(const QPalette& palette) {
    return disabledInk(palette, palette.color(QPalette::Disabled, QPalette::Window));
}

QColor disabledInk(const QPalette& palette, const QColor& background) {
    constexpr double legible = 3.0;
    const QColor faint = palette.color(QPalette::Disabled, QPalette::WindowText);
    const QColor full = palette.color(QPalette::Active, QPalette::WindowText);
    constexpr int steps = 20;
    // Moves 5% at a time and takes the first legible mix; step 0 is the palette's own colour, kept
    // if it already reads well. The full text colour is returned untested when no mix passes.
    for (int step = 0; step < steps; ++step) {
        const QColor ink = look::mix(faint, full, double(step) / steps);
        if (contrast(ink, background) >= legible)
            return ink;
    }
    return full;
}

SwitchColors switchColors(const QPalette& palette, bool checked, bool enabled) {
    const QPalette::ColorGroup group = enabled ? palette.currentColorGroup() : QPalette::Disabled;
    const QColor window = palette.color(group, QPalette::Window);
    const QColor knob = isDark(palette) ? QColor(0xf2, 0xf2, 0xf2) : QColor(Qt::white);
    // on the dark palette's light accent the knob is dark, as on any mark drawn over the accent
    if (enabled)
        return checked
                   ? SwitchColors{look::accent(palette), look::onAccent(palette)}
                   : SwitchColors{look::mix(window, palette.color(group, QPalette::WindowText), 0.28), knob};
    // half way to the window: the accent still says "on", the knob still shows on it
    if (checked)
        return {look::mix(look::accent(palette), window, 0.5), look::onAccent(palette)};
    // Uses the adjusted disabled ink, not the palette's fainter one, so the track stands out more
    // from the window.
    return {look::mix(window, disabledInk(palette), 0.28), knob};
}

} // namespace quillamore::controls
