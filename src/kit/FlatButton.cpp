/*
 * Measures and paints a button made of an optional symbol, one line of label and an optional
 * trailing symbol. The setters store what to show and ask for a new layout, a repaint or both; a
 * layout reads sizeHint and minimumSizeHint, and paintEvent then places the parts in whatever
 * width the button was given. Measuring and painting rely on the same font, symbol sizes, gaps and
 * padding, so a change to one has to be made in the other.
 */
#include "kit/FlatButton.h"

#include "kit/Colors.h"
#include "kit/ControlParts.h"
#include "kit/Icons.h"
#include "kit/Look.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillamore {

using controls::showCutText;
using controls::symbolGap;

FlatButton::FlatButton(const QString& label, const QString& symbol, QWidget* parent)
    : MenuButton(parent)
    , m_symbol(symbol) {
    setLabel(label);
    // Preferred lets a layout squeeze the button down to minimumSizeHint, while Fixed holds the
    // height at the hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FlatButton::setLabel(const QString& label) {
    // kept apart from QAbstractButton's text, which would make an '&' in a name into a shortcut
    if (label == m_label)
        return;
    m_label = label;
    // An empty label leaves the accessible name alone, so a button with only a symbol keeps the
    // one its owner gave it.
    if (!label.isEmpty())
        setAccessibleName(label);
    updateGeometry();
    update();
}

void FlatButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void FlatButton::setTrailingSymbol(const QString& symbol) {
    m_trailing = symbol;
    updateGeometry();
    update();
}

void FlatButton::setTone(Tone label, Tone symbol) {
    m_labelTone = label;
    m_symbolTone = symbol;
    // Colours have no part in the size hints, so a repaint is enough.
    update();
}

void FlatButton::setTextSize(look::TextSize size) {
    m_size = size;
    updateGeometry();
    update();
}

void FlatButton::setPadding(int horizontal, int vertical) {
    m_padX = horizontal;
    m_padY = vertical;
    updateGeometry();
}

QFont FlatButton::labelFont() const {
    return look::font(font(), m_size);
}

QColor FlatButton::colorOf(Tone tone) const {
    // Disabled, every tone gives the same ink; tones differ only while the button is enabled.
    if (!isEnabled())
        return ink(palette().color(QPalette::WindowText));
    switch (tone) {
    case Tone::accent:
        return look::accent(palette());
    case Tone::primary:
        return palette().color(QPalette::WindowText);
    case Tone::secondary:
        break;
    }
    return look::secondary(palette());
}

QSize FlatButton::sizeHint() const {
    const QFont f = labelFont();
    const QFontMetrics metrics(f);
    const int symbol = look::symbolSize(f);
    const int trailing = look::symbolSize(look::font(font(), look::TextSize::caption));
    int width = 2 * m_padX;
    if (!m_symbol.isEmpty())
        width += symbol;
    // a pixel or two more than the rounded advance, so a label that fits is never cut
    if (!m_label.isEmpty())
        width += metrics.horizontalAdvance(m_label) + 2 + (m_symbol.isEmpty() ? 0 : symbolGap);
    if (!m_trailing.isEmpty())
        width += symbolGap + trailing;
    // The symbol's size counts even when there is none, so at one text size and padding labelled
    // buttons are equally tall with or without a symbol.
    const int height = std::max(metrics.height(), symbol) + 2 * m_padY;
    if (m_label.isEmpty())
        width = std::max(width, height); // a symbol alone sits on a square
    return {width, height};
}

QSize FlatButton::minimumSizeHint() const {
    const QSize full = sizeHint();
    if (m_label.isEmpty())
        return full;
    // the label may be cut down to a few characters
    const QFontMetrics metrics(labelFont());
    // Swaps the label's width for that of one wide letter and an ellipsis. A label narrower than
    // that, such as "I", would push the result above the full width, hence the min below.
    const int cut =
        full.width() - metrics.horizontalAdvance(m_label) + metrics.horizontalAdvance(QStringLiteral("M…"));
    return {std::min(full.width(), cut), full.height()};
}

bool FlatButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty())
        return showCutText(this, event, m_label);
    return MenuButton::event(event);
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr double radius = 6;
    const QColor ink = palette().color(QPalette::WindowText);
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(ink, isDown() ? 0.14 : 0.08));
        painter.drawPath(look::roundedPath(shape, radius));
    }
    // Comes before the early return for a symbol alone, so that button gets its ring too.
    paintFocusRing(painter, shape, radius);

    const QFont f = labelFont();
    const int symbol = look::symbolSize(f);
    const int trailing = look::symbolSize(look::font(font(), look::TextSize::caption));
    QRect room = rect().adjusted(m_padX, 0, -m_padX, 0);
    if (m_label.isEmpty()) {
        // a symbol alone: centred
        const QPixmap image = symbolPixmap(m_symbol, symbol, colorOf(m_symbolTone));
        painter.drawPixmap(QRect((width() - symbol) / 2, (height() - symbol) / 2, symbol, symbol), image);
        return;
    }
    if (!m_symbol.isEmpty()) {
        const QRect box(room.left(), (height() - symbol) / 2, symbol, symbol);
        painter.drawPixmap(box, symbolPixmap(m_symbol, symbol, colorOf(m_symbolTone)));
        // right() is the last pixel inside a QRect: a 16 pixel symbol at 7 ends at 22, so the
        // label starts at 23 plus the gap.
        room.setLeft(box.right() + 1 + symbolGap);
    }
    if (!m_trailing.isEmpty()) {
        const QRect box(room.right() - trailing + 1, (height() - trailing) / 2, trailing, trailing);
        painter.drawPixmap(box, symbolPixmap(m_trailing, trailing, colorOf(Tone::secondary)));
        room.setRight(box.left() - 1 - symbolGap);
    }
    painter.setFont(f);
    painter.setPen(colorOf(m_labelTone));
    const QFontMetrics metrics(f);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_label, Qt::ElideRight, room.width()));
}

} // namespace quillamore
