/*
 * Sizes and paints the menu's buttons, status badge, brand tile and one-line label by hand. The
 * look functions derive fonts, symbol sizes and colours from the widget's font and palette;
 * MenuButton adds the keys, the dimming and the focus ring that FlatButton and ActionButton share.
 * Each size hint adds up the same paddings, gaps and symbol sizes that the matching paint method
 * lays out, so a change to one has to be made in the other. Setters that affect the size call
 * updateGeometry, which makes the layout ask for the hint again.
 */
#include "menu/MenuControls.h"

#include "menu/Colors.h"
#include "menu/Icons.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quillamore {

namespace look {

QFont font(const QFont& base, TextSize size, QFont::Weight weight) {
    // the menu's sizes against a 13-point body text, with the small sizes kept readable on Linux desktops
    // whose body text is smaller
    static constexpr double caption = 0.88, callout = 0.95, title = 1.3;
    QFont result = base;
    const double factor = size == TextSize::caption   ? caption
                          : size == TextSize::callout ? callout
                          : size == TextSize::title   ? title
                                                      : 1.0;
    // A font carries either a point size or a pixel size, and the unset one reads as -1, so the
    // factor goes to the one in use. A 10-point base gives an 8.8-point caption; a 15-pixel base
    // gives a callout of 14 pixels (14.25 rounded).
    if (base.pointSizeF() > 0)
        result.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        result.setPixelSize(std::max(1, int(std::lround(base.pixelSize() * factor))));
    result.setWeight(weight);
    return result;
}

// Slightly taller than a line of the font, so symbols grow with the text: a line height of 17
// gives 17.85, rounded to 18. It never goes below 10 pixels.
int symbolSize(const QFont& font) {
    return std::max(10, int(std::lround(QFontMetricsF(font).height() * 1.05)));
}

// Blends each channel in a straight line, alpha included: 0 for towardsB gives a, 1 gives b. Both
// colours are turned into RGB first so that the channels match. Black mixed 0.4 towards white
// becomes a grey of 0.4, which is how secondary() softens the text colour.
QColor mix(const QColor& a, const QColor& b, double towardsB) {
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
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

QColor good(const QPalette& palette) {
    return isDark(palette) ? QColor(0x33, 0xd1, 0x7a) : QColor(0x26, 0xa2, 0x69);
}

QColor warning(const QPalette& palette) {
    return isDark(palette) ? QColor(0xff, 0xa3, 0x48) : QColor(0xe6, 0x61, 0x00);
}

} // namespace look

namespace {

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

// ---- MenuButton

MenuButton::MenuButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Has Qt repaint the button when the pointer enters or leaves; the paint methods read
    // underMouse() and would otherwise show a stale hover tint.
    setAttribute(Qt::WA_Hover);
}

void MenuButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isEnabled())
            click();
        return;
    // Arrow keys walk the focus chain in both directions, so the menu can be used without Tab.
    // Keys not handled here, Space among them, keep the behaviour of QAbstractButton.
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

// Subclasses call this before they draw anything: the opacity set here dims the whole button when
// it is disabled, so their colours need no disabled variant.
void MenuButton::beginPaint(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.44);
}

bool MenuButton::showsFocus() const {
    // a ring only when the keyboard brought the focus here, as the desktop's own buttons do
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void MenuButton::paintFocusRing(QPainter& painter, const QRectF& shape, double radius) const {
    if (!showsFocus())
        return;
    painter.save();
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The pen is 2 wide and centred on the path, so the path moves in by 1 to keep the ring inside
    // the shape. The radius shrinks by the same amount, 6 to 5 for a flat button, to keep the
    // corners parallel.
    painter.drawPath(roundedPath(shape.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1)));
    painter.restore();
}

// ---- FlatButton

FlatButton::FlatButton(const QString& label, const QString& symbol, QWidget* parent)
    : MenuButton(parent)
    , m_symbol(symbol) {
    setLabel(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FlatButton::setLabel(const QString& label) {
    // kept apart from QAbstractButton's text, which would make an '&' in a name into a shortcut
    if (label == m_label)
        return;
    m_label = label;
    // An empty label leaves the accessible name alone, so a button showing only a symbol keeps the
    // name it was given elsewhere.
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
    // Colours don't affect the size hint, so a repaint is enough here.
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
    switch (tone) {
    case Tone::accent:
        return look::accent(palette());
    case Tone::primary:
        return palette().color(QPalette::WindowText);
    case Tone::secondary:
        break;
    }
    // Tone::secondary ends up here, as would a value outside the enum, so there is a colour on
    // every path.
    return look::secondary(palette());
}

namespace {

// Space between a symbol and the text next to it, shared by FlatButton and ActionButton for both
// measuring and painting.
constexpr int symbolGap = 6;

} // namespace

// Adds up padding, symbol, label and trailing symbol, with a gap only between parts that are
// there. With a padding of 8, a symbol of 18 and a label 60 wide, the width is 16 + 18 + 60 + 2 +
// 6 = 102; a trailing symbol of 14 makes it 122.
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
    // Swaps the label's width for that of one wide letter and the ellipsis: a hint of 102 with a
    // label of 60 and a replacement of 20 gives 62. For a label shorter than the replacement this
    // would exceed the hint, so the smaller of the two is returned.
    const int cut =
        full.width() - metrics.horizontalAdvance(m_label) + metrics.horizontalAdvance(QStringLiteral("M…"));
    return {std::min(full.width(), cut), full.height()};
}

// Draws the background and the ring first, then takes the symbols off both ends of the room and
// gives the label what is left, cut with an ellipsis if need be.
void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr double radius = 6;
    const QColor ink = palette().color(QPalette::WindowText);
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(ink, isDown() ? 0.14 : 0.08));
        painter.drawPath(roundedPath(shape, radius));
    }
    paintFocusRing(painter, shape, radius);

    const QFont f = labelFont();
    const int symbol = look::symbolSize(f);
    const int trailing = look::symbolSize(look::font(font(), look::TextSize::caption));
    const qreal ratio = devicePixelRatioF();
    QRect room = rect().adjusted(m_padX, 0, -m_padX, 0);
    if (m_label.isEmpty()) {
        // a symbol alone: centred
        const QPixmap image = icons::pixmap(m_symbol, symbol, colorOf(m_symbolTone), ratio);
        painter.drawPixmap(QRect((width() - symbol) / 2, (height() - symbol) / 2, symbol, symbol), image);
        return;
    }
    if (!m_symbol.isEmpty()) {
        const QRect box(room.left(), (height() - symbol) / 2, symbol, symbol);
        painter.drawPixmap(box, icons::pixmap(m_symbol, symbol, colorOf(m_symbolTone), ratio));
        // QRect::right() is the last pixel inside the box, hence the + 1. With a padding of 8 and
        // a symbol of 18, the box covers 8 to 25 and the label starts at 32, six clear pixels
        // later.
        room.setLeft(box.right() + 1 + symbolGap);
    }
    if (!m_trailing.isEmpty()) {
        const QRect box(room.right() - trailing + 1, (height() - trailing) / 2, trailing, trailing);
        painter.drawPixmap(box, icons::pixmap(m_trailing, trailing, colorOf(Tone::secondary), ratio));
        room.setRight(box.left() - 1 - symbolGap);
    }
    painter.setFont(f);
    painter.setPen(colorOf(m_labelTone));
    const QFontMetrics metrics(f);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_label, Qt::ElideRight, room.width()));
}

// ---- ActionButton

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
    updateGeometry();
}

QFont ActionButton::titleFont() const {
    return look::font(font(), look::TextSize::body, QFont::DemiBold);
}

QSize ActionButton::sizeHint() const {
    const QFont f = titleFont();
    const QFontMetrics metrics(f);
    const int symbol = m_symbol.isEmpty() ? 0 : look::symbolSize(f);
    // The 24 leaves 12 pixels on either side, while paintEvent cuts the title only once less than
    // 8 a side remains. A title 60 wide with a symbol of 18 asks for 110 and then has 70 to draw
    // in, so it is shown whole at its hinted size.
    const int width = 24 + symbol + (symbol ? symbolGap : 0) + metrics.horizontalAdvance(m_title) + 2;
    return {width, std::max(metrics.height(), symbol) + 2 * m_padY};
}

QSize ActionButton::minimumSizeHint() const {
    return sizeHint();
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr double radius = 8;
    QColor fill = m_prominent ? pine() : withAlpha(look::secondary(palette()), 0.13);
    const bool lit = isEnabled() && underMouse();
    // Pressed is tested before hovered, since both usually hold during a click. A prominent button
    // changes the shade of its solid fill; a plain one has a translucent tint and changes its
    // strength: 0.13 at rest, 0.2 hovered, 0.26 pressed.
    if (m_prominent && isDown())
        fill = fill.darker(115);
    else if (m_prominent && lit)
        fill = fill.lighter(112);
    else if (!m_prominent && (isDown() || lit))
        fill = withAlpha(look::secondary(palette()), isDown() ? 0.26 : 0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(roundedPath(shape, radius));
    paintFocusRing(painter, shape, radius);

    const QFont f = titleFont();
    const QFontMetrics metrics(f);
    // The prominent fill is the same in light and dark palettes, so its ink is fixed too; on the
    // faint tint the palette's text colour stays readable.
    const QColor ink = m_prominent ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    const int symbol = m_symbol.isEmpty() ? 0 : look::symbolSize(f);
    const int gap = symbol ? symbolGap : 0;
    const int room = width() - 16 - symbol - gap;
    const QString title = metrics.elidedText(m_title, Qt::ElideRight, std::max(0, room));
    // Measured after the cut, so that symbol and title are centred as one block. In a button 200
    // wide, 18 + 6 + 60 = 84 starts at 58 and the title at 82.
    const int contentWidth = symbol + gap + metrics.horizontalAdvance(title);
    int x = (width() - contentWidth) / 2;
    if (symbol) {
        const QRect box(x, (height() - symbol) / 2, symbol, symbol);
        painter.drawPixmap(box, icons::pixmap(m_symbol, symbol, ink, devicePixelRatioF()));
        x += symbol + gap;
    }
    painter.setFont(f);
    painter.setPen(ink);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
}

// ---- StatusPill

StatusPill::StatusPill(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusPill::setState(const QString& text, bool good) {
    if (text == m_text && good == m_good)
        return;
    m_text = text;
    m_good = good;
    setAccessibleName(QStringLiteral("Status: %1").arg(text));
    // The size policy is fixed, so the pill follows its hint and has to announce that a new text
    // changed it.
    updateGeometry();
    update();
}

QFont StatusPill::textFont() const {
    return look::font(font(), look::TextSize::caption, QFont::Medium);
}

namespace {

constexpr int dotSize = 6;
constexpr int dotGap = 5;
constexpr int pillPadX = 8;
constexpr int pillPadY = 4;

} // namespace

// Everything but the text takes 16 + 6 + 5 + 2 = 29 pixels, so a text 50 wide gives a pill of 79.
QSize StatusPill::sizeHint() const {
    const QFontMetrics metrics(textFont());
    return {2 * pillPadX + dotSize + dotGap + metrics.horizontalAdvance(m_text) + 2,
            2 * pillPadY + std::max(metrics.height(), dotSize)};
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0.08));
    // A radius of half the height turns the short sides into half circles at any font size.
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.setBrush(m_good ? look::good(palette()) : look::warning(palette()));
    painter.drawEllipse(QRectF(pillPadX, (height() - dotSize) / 2.0, dotSize, dotSize));
    painter.setFont(textFont());
    painter.setPen(palette().color(QPalette::WindowText));
    // The right padding is reduced by 2 to give the text some slack: at the hinted width of 79, a
    // text of 50 has 54 pixels.
    painter.drawText(rect().adjusted(pillPadX + dotSize + dotGap, 0, -pillPadX + 2, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---- BrandMark

BrandMark::BrandMark(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(34, 34);
    setAccessibleName(QStringLiteral("Quillamore"));
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tile fills the fixed widget size, so the two have to change together. The symbol's
    // offset is a whole number: (34 - 19) / 2 gives 7, leaving 8 pixels on the far side.
    const QRectF tile(0, 0, 34, 34);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, pine());
    gradient.setColorAt(1, QColor::fromRgbF(0.08f, 0.25f, 0.23f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(roundedPath(tile, 9));
    constexpr int symbol = 19;
    painter.drawPixmap(
        QRect((34 - symbol) / 2, (34 - symbol) / 2, symbol, symbol),
        icons::pixmap(QStringLiteral("macwindow.on.rectangle"), symbol, mint(), devicePixelRatioF()));
}

// ---- ElidedLabel

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// QLabel would ask for room for its text; this smaller minimum lets a layout squeeze the label
// until only a letter and the ellipsis fit.
QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("M…")), metrics.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    // Taking the colour from the foreground role lets a changed palette recolour the text although
    // QLabel's own painting is bypassed.
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

// Shows the whole text as the tool tip only while it is wider than the label, the same condition
// under which paintEvent cuts it. Each tool tip event is consumed, so a text set with setToolTip
// doesn't appear.
bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (fontMetrics().horizontalAdvance(text()) > contentsRect().width())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

} // namespace quillamore
