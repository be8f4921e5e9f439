/*
 * Measures and paints a tile button whose title may wrap. The size methods and paintEvent draw on
 * the same font, symbol widths and wrapped title block, so a change to a margin or gap in one has
 * to be made in the other. The layout asks sizeHint for the one-line size and heightForWidth for
 * the taller tile at a smaller width; paintEvent then decides from the real width whether to wrap.
 */
#include "kit/ActionButton.h"

#include "kit/Colors.h"
#include "kit/ControlParts.h"
#include "kit/Icons.h"
#include "kit/Look.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillamore {

using controls::symbolGap;

ActionButton::ActionButton(const QString& title, const QString& symbol, bool prominent, QWidget* parent)
    : MenuButton(parent)
    , m_title(title)
    , m_symbol(symbol)
    , m_prominent(prominent) {
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActionButton::setVerticalPadding(int padding) {
    m_padY = padding;
    // No repaint is asked for here, since padding changes only the height the layout is asked for,
    // not what is drawn at a given size.
    updateGeometry();
}

QFont ActionButton::titleFont() const {
    return look::font(font(), look::TextSize::body, QFont::DemiBold);
}

void ActionButton::setTrailingSymbol(const QString& symbol) {
    m_trailing = symbol;
    updateGeometry();
    // Swapping one trailing symbol for another leaves the size as it was, so no resize would
    // repaint the button.
    update();
}

int ActionButton::symbolWidth() const {
    return m_symbol.isEmpty() ? 0 : look::symbolSize(titleFont()) + symbolGap;
}

int ActionButton::trailingWidth() const {
    // Sized by the caption font, not the title's. paintEvent takes the gap off again to get the
    // symbol's size back.
    return m_trailing.isEmpty() ? 0
                                : look::symbolSize(look::font(font(), look::TextSize::caption)) + symbolGap;
}

QSize ActionButton::sizeHint() const {
    const QFont f = titleFont();
    const QFontMetrics metrics(f);
    const int symbol = m_symbol.isEmpty() ? 0 : look::symbolSize(f);
    // The margin here is wider than the 16 used for wrapping and painting: without symbols, a
    // title 100 wide asks for 126, and painting then has 110 for it, so it stays on one line.
    const int width = 24 + symbolWidth() + metrics.horizontalAdvance(m_title) + 2 + trailingWidth();
    return {width, std::max(metrics.height(), symbol) + 2 * m_padY};
}

QSize ActionButton::minimumSizeHint() const {
    const QFontMetrics metrics(titleFont());
    int longestWord = 0;
    for (const QString& word : m_title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    // At this width titleBlock has the longest word plus 2 to work with, so lines break between
    // words.
    const int width = std::min(sizeHint().width(), 16 + symbolWidth() + longestWord + 2 + trailingWidth());
    return {width, heightForWidth(width)};
}

QRect ActionButton::titleBlock(int width) const {
    // At least 1, so that a button narrower than its margins and symbols still gives a valid
    // rectangle. The great height leaves the wrapping to the width alone.
    const int room = std::max(1, width - 16 - symbolWidth() - trailingWidth());
    return QFontMetrics(titleFont())
        .boundingRect(QRect(0, 0, room, 1 << 16), Qt::AlignLeft | Qt::TextWordWrap, m_title);
}

int ActionButton::heightForWidth(int width) const {
    const QSize oneLine = sizeHint();
    if (width >= oneLine.width())
        return oneLine.height();
    const int symbol = m_symbol.isEmpty() ? 0 : look::symbolSize(titleFont());
    // Taking the padding off the one-line height gives the least content height. With padding 9
    // and a one-line height of 38 that is 20; a title block of 40 wins over it and gives 58.
    return std::max({titleBlock(width).height(), symbol, oneLine.height() - 2 * m_padY}) + 2 * m_padY;
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr double radius = 8;
    // disabled, a prominent button looks plain, as the desktop's styles draw a disabled default button
    const bool prominent = m_prominent && isEnabled();
    QColor fill = prominent ? pine() : withAlpha(look::secondary(palette()), 0.13);
    const bool lit = isEnabled() && underMouse();
    // Pressed is tested before hovered, because a button pressed with the mouse is usually both.
    if (prominent && isDown())
        fill = fill.darker(115);
    else if (prominent && lit)
        fill = fill.lighter(112);
    else if (!prominent && (isDown() || lit))
        fill = withAlpha(look::secondary(palette()), isDown() ? 0.26 : 0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(look::roundedPath(shape, radius));
    paintFocusRing(painter, shape, radius);

    const QFont f = titleFont();
    const QColor window = palette().color(QPalette::Window);
    // The background handed over is the fill as seen: its opaque colour mixed into the window
    // colour by its opacity. `this->` is needed because the variable being declared hides the
    // method.
    const QColor ink = this->ink(prominent ? QColor(Qt::white) : palette().color(QPalette::WindowText),
                                 look::mix(window, QColor(fill.rgb()), fill.alphaF()));
    const int symbol = m_symbol.isEmpty() ? 0 : look::symbolSize(f);
    const int gap = symbol ? symbolGap : 0;
    const int trailing = trailingWidth();
    const int room = std::max(0, width() - 16 - symbol - gap - trailing);
    const int oneLine = QFontMetrics(f).horizontalAdvance(m_title);
    const bool wraps = oneLine > room;
    // The width of the block, not of the room, keeps the symbol next to the wrapped lines; a
    // single word wider than the room is held to the room.
    const int textWidth = wraps ? std::min(titleBlock(width()).width(), room) : oneLine;
    // Symbol, title and trailing symbol are centred as one group: in a width of 200, a symbol of
    // 18, a gap of 6 and a title of 100 start at 38, the title at 62.
    int x = (width() - (symbol + gap + textWidth + trailing)) / 2;
    if (symbol) {
        const QRect box(x, (height() - symbol) / 2, symbol, symbol);
        painter.drawPixmap(box, icons::pixmap(m_symbol, symbol, ink, devicePixelRatioF()));
        x += symbol + gap;
    }
    painter.setFont(f);
    painter.setPen(ink);
    // wrapped in the whole room, as measured, and centred on the block: a rectangle just as wide as the
    // measured lines may break them once more
    if (wraps)
        painter.drawText(QRect(x + textWidth / 2 - room / 2, 0, room, height()),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, m_title);
    else
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    if (trailing) {
        const int size = trailing - symbolGap;
        const QRect box(x + textWidth + symbolGap, (height() - size) / 2, size, size);
        painter.drawPixmap(box, icons::pixmap(m_trailing, size, ink, devicePixelRatioF()));
    }
}

ActionButton* fieldButton(const QString& title, const QString& symbol, bool prominent, QWidget* parent) {
    auto* made = new ActionButton(title, symbol, prominent, parent);
    made->setVerticalPadding(5);
    // Replaces the constructor's expanding width, so that the button keeps to its one-line size
    // hint instead of filling the row.
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return made;
}

} // namespace quillamore
