/*
 * Gives buttons that draw themselves their shared behaviour: keys that press them or move the
 * focus, colours that follow the enabled state, and a focus ring. Subclasses call the paint
 * helpers from their own paintEvent, which this class leaves to them.
 */
#include "kit/MenuButton.h"

#include "kit/ControlParts.h"
#include "kit/Icons.h"
#include "kit/Look.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillamore {

MenuButton::MenuButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Has Qt repaint on enter and leave, which a background drawn from underMouse() depends on.
    setAttribute(Qt::WA_Hover);
}

void MenuButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isEnabled())
            click();
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        focusNextPrevChild(false);
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        focusNextPrevChild(true);
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void MenuButton::beginPaint(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
}

QColor MenuButton::ink(const QColor& color) const {
    return isEnabled() ? color : controls::disabledInk(palette());
}

QColor MenuButton::ink(const QColor& color, const QColor& background) const {
    return isEnabled() ? color : controls::disabledInk(palette(), background);
}

QPixmap MenuButton::symbolPixmap(const QString& name, int size, const QColor& color) const {
    // In disabled mode the disabled ink replaces the colour passed. The size is
    // device-independent: 16 at a ratio of 1.5 is rendered 24 pixels wide.
    return icons::pixmap(name, size, color, isEnabled() ? QIcon::Normal : QIcon::Disabled, palette(),
                         devicePixelRatioF());
}

bool MenuButton::showsFocus() const {
    // a ring only when the keyboard brought the focus here, as the desktop's own buttons do
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void MenuButton::paintFocusRing(QPainter& painter, const QRectF& shape, double radius) const {
    if (!showsFocus())
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The 2 wide pen straddles its path, so an inset of 1 keeps the stroke inside the shape; a
    // radius of 6 becomes 5 to match.
    painter.drawPath(look::roundedPath(shape.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1)));
    painter.restore();
}

} // namespace quillamore
