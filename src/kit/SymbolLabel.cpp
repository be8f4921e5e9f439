/*
 * Paints a square symbol or the program's mark from state that setSymbol and setMark replace as a
 * whole; whether a colour is stored decides which of the two paintEvent draws.
 */
#include "kit/SymbolLabel.h"

#include "kit/Icons.h"

#include <QPainter>

namespace quillamore {

SymbolLabel::SymbolLabel(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolLabel::setSymbol(const QString& name, int size, const QColor& color) {
    m_name = name;
    m_size = size;
    m_color = color;
    setFixedSize(size, size);
    // Needed when only the name or the colour changed: an unchanged fixed size brings no repaint
    // of its own.
    update();
}

void SymbolLabel::setMark(int size) {
    m_name.clear();
    m_size = size;
    m_color.reset();
    setFixedSize(size, size);
    update();
}

QSize SymbolLabel::sizeHint() const {
    return {m_size, m_size};
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (!m_color) {
        // The mark has no single ink to swap for the disabled colour, so it is faded instead.
        if (!isEnabled())
            painter.setOpacity(0.45);
        painter.drawPixmap(QRect(0, 0, m_size, m_size), icons::mark(m_size, ratio));
        return;
    }
    const QColor ink = isEnabled() ? *m_color : palette().color(QPalette::Disabled, QPalette::WindowText);
    painter.drawPixmap(QRect(0, 0, m_size, m_size), icons::pixmap(m_name, m_size, ink, ratio));
}

} // namespace quillamore
