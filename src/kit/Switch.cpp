/*
 * Draws a check box as a rounded track with a sliding knob and leaves the checked state and its
 * signals to QCheckBox. The size follows from the font alone, and painting asks sizeHint() again,
 * so the track keeps its proportions and is centred vertically when the widget is taller. Mouse
 * and keyboard both end in the check box's own click handling.
 */
#include "kit/Switch.h"

#include "kit/Colors.h"
#include "kit/ControlParts.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillamore {

Switch::Switch(const QString& accessibleName, QWidget* parent)
    : QCheckBox(parent) {
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A font 20 pixels high gives a switch 23 high and 41 wide; one 10 high gives 12, so the minimum
// of 16 applies and the width is 29.
QSize Switch::sizeHint() const {
    // as tall as a line of the desktop's text, so it grows with the font
    const int height = std::max(16, int(std::lround(fontMetrics().height() * 1.15)));
    return {int(std::lround(height * 1.8)), height};
}

// The check box's own hit area follows the style's indicator and label, which are not what is
// drawn here.
bool Switch::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void Switch::keyPressEvent(QKeyEvent* event) {
    // Return switches too, like the program's other buttons
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = sizeHint();
    const QRectF track(0.5, (height() - size.height()) / 2.0 + 0.5, size.width() - 1.0, size.height() - 1.0);
    const double radius = track.height() / 2;
    const QPalette& colours = palette();
    const controls::SwitchColors drawn = controls::switchColors(colours, isChecked(), isEnabled());
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? drawn.track.darker(112) : drawn.track);
    painter.drawRoundedRect(track, radius, radius);

    const double inset = 2;
    const double knob = track.height() - 2 * inset;
    // At 41 by 23 the track spans 0.5 to 40.5 and the knob is 18 across, so its left edge is at
    // 20.5 when on and 2.5 when off.
    const double x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    painter.setBrush(drawn.knob);
    painter.setPen(QPen(withAlpha(Qt::black, 0.18), 0.8));
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));

    // a ring only when the keyboard brought the focus here
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colours.color(QPalette::Highlight), 2));
        painter.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
}

} // namespace quillamore
