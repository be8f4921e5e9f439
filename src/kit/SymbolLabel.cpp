/*
 * Keeps only a name, a size and an optional colour, and asks for the pixmap anew at each paint, so
 * palette, enabled state and pixel ratio are the current ones.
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
    // A new name or colour at the same size changes no geometry, so the repaint has to be
    // requested.
    update();
}

void SymbolLabel::setMark(int size) {
    m_name.clear();
    m_size = size;
    // The missing colour is what makes paintEvent() draw the mark instead of m_name.
    m_color.reset();
    setFixedSize(size, size);
    update();
}

QSize SymbolLabel::sizeHint() const {
    return {m_size, m_size};
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QString name = m_color ? m_name : icons::markName();
    painter.drawPixmap(QRect(0, 0, m_size, m_size),
                       icons::pixmap(name, m_size, m_color, isEnabled() ? QIcon::Normal : QIcon::Disabled,
                                     palette(), painter.device()->devicePixelRatioF()));
}

} // namespace quillamore
