/*
 * Measures, draws and lays out a set of Qt controls whose fonts and colours come from the widget's
 * own font and palette. The look helpers are called from size hints and paint code alike, so what
 * is measured is also what is drawn. A layout asks a control for its hint, its minimum and, for
 * some, the height at a width; paintEvent then fits the text into the granted width by eliding or
 * wrapping. Setters that change a measured value call updateGeometry so the layout asks again.
 * FlowRow runs one routine for both measuring and placing, which keeps the two in agreement.
 */
#include "kit/MenuControls.h"

#include "kit/Colors.h"
#include "kit/Icons.h"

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
    // A QFont carries either a point size or a pixel size, and the other getter returns -1, so the
    // one in use is scaled. A 10-point base gives an 8.8-point caption; a 13-pixel base gives
    // 11.44, rounded to 11, and the max keeps a tiny font from reaching zero, which Qt rejects.
    if (base.pointSizeF() > 0)
        result.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        result.setPixelSize(std::max(1, int(std::lround(base.pixelSize() * factor))));
    result.setWeight(weight);
    return result;
}

int symbolSize(const QFont& font) {
    // A font 17 pixels high gives 17.85, so an 18-pixel symbol; the floor of 10 takes over for
    // very small fonts.
    return std::max(10, int(std::lround(QFontMetricsF(font).height() * 1.05)));
}

QColor mix(const QColor& a, const QColor& b, double towardsB) {
    // Both colours are converted first, as a QColor may be stored in another model such as HSV.
    // Alpha is blended like the other channels. A towardsB of 0 gives a and 1 gives b: black
    // towards white at 0.4 is a grey of 0.4.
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

// Pairs with accent(): both branch on isDark, so a change to one green needs a look at the
// contrast of the other colour here.
QColor onAccent(const QPalette& palette) {
    return isDark(palette) ? QColor(0x0d, 0x2b, 0x22) : QColor(Qt::white);
}

QColor good(const QPalette& palette) {
    return isDark(palette) ? QColor(0x33, 0xd1, 0x7a) : QColor(0x1a, 0x78, 0x4d);
}

QColor warning(const QPalette& palette) {
    return isDark(palette) ? QColor(0xff, 0xa3, 0x48) : QColor(0xad, 0x48, 0x00);
}

} // namespace look

namespace {

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A control narrower than it asks for cuts its text: the whole text is its tool tip then.
bool showCutText(QWidget* control, QEvent* event, const QString& text) {
    // The size hint stands for the uncut text, so a control at least that wide shows all of it.
    // Callers must therefore have a hint that includes the full text.
    if (control->width() < control->sizeHint().width() && !text.isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, control);
    } else {
        QToolTip::hideText();
        // An ignored tool tip event is passed on by Qt to the parent widget, which may have a tip
        // of its own to show.
        event->ignore();
    }
    return true;
}

} // namespace

// ---- MenuButton

MenuButton::MenuButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Hover makes Qt repaint the button when the pointer enters or leaves; the paint code reads
    // underMouse() and would otherwise show a stale background.
    setAttribute(Qt::WA_Hover);
}

// Keys handled here return without reaching QAbstractButton, so its own arrow key handling is
// bypassed. Space is left to the base class, which shows the button pressed until the key is
// released.
void MenuButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isEnabled())
            click();
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        // False moves backwards in the tab order and true forwards, so the arrows follow that
        // order and not the positions on screen.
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
    // The opacity stays on the painter, so all that a subclass draws after this call fades with
    // it. Call it before any drawing.
    painter.setOpacity(isEnabled() ? 1.0 : 0.44);
}

bool MenuButton::showsFocus() const {
    // a ring only when the keyboard brought the focus here, as the desktop's own buttons do
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void MenuButton::paintFocusRing(QPainter& painter, const QRectF& shape, double radius) const {
    if (!showsFocus())
        return;
    // The caller's pen, brush and opacity come back afterwards, so the ring can be drawn in the
    // middle of a paint routine.
    painter.save();
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The pen is 2 wide and centred on its path, so moving the path in by 1 puts the ring's outer
    // edge on the shape's edge. The radius shrinks by the same 1 to keep the corners parallel: 6
    // becomes 5.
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
    // An empty label leaves the accessible name alone, so a name given to a symbol-only button
    // from outside is kept.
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

// Tones change colours only, so a repaint is enough and the layout need not run again.
void FlatButton::setTone(Tone label, Tone symbol) {
    m_labelTone = label;
    m_symbolTone = symbol;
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

// Measuring and painting both take the font from here. The weight is left at look::font's default,
// so a bold widget font still gives a label of normal weight.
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
    return look::secondary(palette());
}

namespace {

// Pixels between a symbol and its text, shared by FlatButton and ActionButton, in their hints as
// well as their painting.
constexpr int symbolGap = 6;

} // namespace

// Adds up the parts in the order they are painted. With the default padding, an 18-pixel symbol
// and a label 40 wide, the width is 14 + 18 + 40 + 2 + 6 = 80, and the height is 18 + 8 = 26 when
// the text is no taller than the symbol.
QSize FlatButton::sizeHint() const {
    const QFont f = labelFont();
    const QFontMetrics metrics(f);
    const int symbol = look::symbolSize(f);
    // The trailing symbol keeps the caption size whatever text size the label has; paintEvent
    // computes it the same way.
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
    // Swaps the label's width for that of one wide letter and an ellipsis, keeping padding, gaps
    // and symbols. A hint of 80 with a label of 40 and a stub of 22 gives 62. The min below covers
    // labels shorter than the stub.
    const int cut =
        full.width() - metrics.horizontalAdvance(m_label) + metrics.horizontalAdvance(QStringLiteral("M…"));
    return {std::min(full.width(), cut), full.height()};
}

bool FlatButton::event(QEvent* event) {
    // A tip set with setToolTip wins: the event then goes to the base class, which shows it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty())
        return showCutText(this, event, m_label);
    return MenuButton::event(event);
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    // Half a pixel in on each side leaves room for the antialiased edge inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr double radius = 6;
    const QColor ink = palette().color(QPalette::WindowText);
    // Pressed is tested before hovered when the strength is chosen, as the pointer is usually over
    // a pressed button too. A disabled button gets no background.
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(ink, isDown() ? 0.14 : 0.08));
        painter.drawPath(roundedPath(shape, radius));
    }
    // Drawn before the symbol and text, which therefore stay on top of it.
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
        // QRect::right() is the last column inside the box, hence the + 1. With padding 7 and a
        // symbol of 18 the box covers columns 7 to 24, and the text starts at 25 + 6 = 31.
        room.setLeft(box.right() + 1 + symbolGap);
    }
    if (!m_trailing.isEmpty()) {
        // The + 1 makes the box end on the room's own last column. The symbol is placed before the
        // text so that the label is elided to what is left.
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
    // The title is not stored as QAbstractButton's text, so assistive technology has to be told it
    // here.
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

// Includes the gap to the title, so it is for widths only; heights use the bare symbol size.
int ActionButton::symbolWidth() const {
    return m_symbol.isEmpty() ? 0 : look::symbolSize(titleFont()) + symbolGap;
}

QSize ActionButton::sizeHint() const {
    const QFont f = titleFont();
    const QFontMetrics metrics(f);
    const int symbol = m_symbol.isEmpty() ? 0 : look::symbolSize(f);
    // Asks for 12 pixels at either side, while wrapping and painting need just 8. A title of 100
    // with an 18-pixel symbol asks for 24 + 24 + 100 + 2 = 150, which leaves a room of 110 when
    // painted.
    const int width = 24 + symbolWidth() + metrics.horizontalAdvance(m_title) + 2;
    return {width, std::max(metrics.height(), symbol) + 2 * m_padY};
}

QSize ActionButton::minimumSizeHint() const {
    const QFontMetrics metrics(titleFont());
    int longestWord = 0;
    // Lines break at spaces, so the longest word sets the narrowest room that cuts nothing. Runs
    // of spaces add no empty words. A longest word of 60 beside that symbol gives 16 + 24 + 60 + 2
    // = 102.
    for (const QString& word : m_title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    const int width = std::min(sizeHint().width(), 16 + symbolWidth() + longestWord + 2);
    return {width, heightForWidth(width)};
}

QRect ActionButton::titleBlock(int width) const {
    // The room must match the one in paintEvent, or the height would be worked out for other line
    // breaks than those drawn. It is at least 1, so the rectangle stays valid on a very narrow
    // button.
    const int room = std::max(1, width - 16 - symbolWidth());
    // The great height lets the text run to as many lines as it needs. The result is as wide as
    // the widest line and as high as all of them.
    return QFontMetrics(titleFont())
        .boundingRect(QRect(0, 0, room, 1 << 16), Qt::AlignLeft | Qt::TextWordWrap, m_title);
}

int ActionButton::heightForWidth(int width) const {
    const QSize oneLine = sizeHint();
    if (width >= oneLine.width())
        return oneLine.height();
    const int symbol = m_symbol.isEmpty() ? 0 : look::symbolSize(titleFont());
    // The one-line height already contains the padding, which is taken off before it is added once
    // for all. Two lines of 17 with an 18-pixel symbol and padding 9 give max(34, 18, 18) + 18 =
    // 52, against 36 for one line.
    return std::max({titleBlock(width).height(), symbol, oneLine.height() - 2 * m_padY}) + 2 * m_padY;
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    beginPaint(painter);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr double radius = 8;
    QColor fill = m_prominent ? pine() : withAlpha(look::secondary(palette()), 0.13);
    const bool lit = isEnabled() && underMouse();
    // Pressed comes before hovered, so a button held down looks pressed while the pointer is on
    // it. The prominent fill changes in brightness; the plain one is see-through and changes in
    // strength.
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
    const QColor ink = m_prominent ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    const int symbol = m_symbol.isEmpty() ? 0 : look::symbolSize(f);
    const int gap = symbol ? symbolGap : 0;
    const int room = std::max(0, width() - 16 - symbol - gap);
    const int oneLine = QFontMetrics(f).horizontalAdvance(m_title);
    const bool wraps = oneLine > room;
    // The widest measured line, not the whole room, so that symbol and text can be centred
    // together. The min guards against a single word wider than the room.
    const int textWidth = wraps ? std::min(titleBlock(width()).width(), room) : oneLine;
    // Symbol, gap and text are centred as one block: 18 + 6 + 100 in a width of 150 starts at 13.
    int x = (width() - (symbol + gap + textWidth)) / 2;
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
}

// ---- StatusPill

StatusPill::StatusPill(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Setting the same state again costs no layout pass or repaint, so callers may repeat it freely.
void StatusPill::setState(const QString& text, bool good) {
    if (text == m_text && good == m_good)
        return;
    m_text = text;
    m_good = good;
    setAccessibleName(QStringLiteral("Status: %1").arg(text));
    updateGeometry();
    update();
}

QFont StatusPill::textFont() const {
    return look::font(font(), look::TextSize::caption, QFont::Medium);
}

namespace {

// Pixel sizes used by both sizeHint and paintEvent; the text starts at 8 + 6 + 5 = 19.
constexpr int dotSize = 6;
constexpr int dotGap = 5;
constexpr int pillPadX = 8;
constexpr int pillPadY = 4;

} // namespace

QSize StatusPill::sizeHint() const {
    const QFontMetrics metrics(textFont());
    // Text 50 wide and 14 high asks for 16 + 6 + 5 + 50 + 2 = 79 by 8 + 14 = 22.
    return {2 * pillPadX + dotSize + dotGap + metrics.horizontalAdvance(m_text) + 2,
            2 * pillPadY + std::max(metrics.height(), dotSize)};
}

QSize StatusPill::minimumSizeHint() const {
    const QSize full = sizeHint();
    const QFontMetrics metrics(textFont());
    const int cut =
        full.width() - metrics.horizontalAdvance(m_text) + metrics.horizontalAdvance(QStringLiteral("M…"));
    return {std::min(full.width(), cut), full.height()};
}

bool StatusPill::event(QEvent* event) {
    // Unlike FlatButton, this takes over all tool tip events, so a tip set with setToolTip is not
    // shown.
    if (event->type() == QEvent::ToolTip)
        return showCutText(this, event, m_text);
    return QWidget::event(event);
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0.08));
    // A radius of half the height turns both ends into half circles at any height.
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.setBrush(m_good ? look::good(palette()) : look::warning(palette()));
    painter.drawEllipse(QRectF(pillPadX, (height() - dotSize) / 2.0, dotSize, dotSize));
    const QFont font = textFont();
    // The right padding gives up 2 pixels to the text as slack against rounding. At a width of 79
    // the room is 79 - 19 - 6 = 54 for a text of 50.
    const QRect room = rect().adjusted(pillPadX + dotSize + dotGap, 0, -pillPadX + 2, 0);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(m_text, Qt::ElideRight, room.width()));
}

// ---- BrandMark

BrandMark::BrandMark(QWidget* parent)
    : QWidget(parent) {
    // The painting below uses the same 34 as a fixed number, so the two must change together.
    setFixedSize(34, 34);
    setAccessibleName(QStringLiteral("Quillamore"));
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, 34, 34);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, pine());
    gradient.setColorAt(1, QColor::fromRgbF(0.08f, 0.25f, 0.23f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(roundedPath(tile, 9));
    // The division drops the half pixel: (34 - 19) / 2 is 7, leaving 7 pixels before the symbol
    // and 8 after it.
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

// Does not depend on the text, so a long text cannot force the window wider, as the minimum of a
// plain QLabel would.
QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("M…")), metrics.height()};
}

// Replaces QLabel's painting altogether: the text is drawn as plain characters, left-aligned on
// one line, whatever text format or alignment is set on the label.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Compares with the same rectangle that paintEvent elides to, so the tip appears when the
        // text is cut.
        if (fontMetrics().horizontalAdvance(text()) > contentsRect().width())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

// ---- FlowRow

FlowRow::FlowRow(QWidget* parent, int spacing, int lineSpacing, int trailing)
    : QLayout(parent)
    , m_gap(spacing)
    , m_lineGap(lineSpacing)
    , m_trailing(trailing) {
    // Without this the style's default margins would apply.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and frees them here; takeAt returns null once the list is empty and
// ends the loop. Deleting a widget's layout item does not delete the widget.
FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

// Ownership passes to the caller. An index out of range gives null, which Qt relies on when it
// walks a layout.
QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

// The size with everything on one line. Hidden items count for neither width nor gap: shown widths
// of 50, 60 and 70 with a gap of 8 give 196.
QSize FlowRow::sizeHint() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (shown++ ? m_gap : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width, height).grownBy(margins);
}

// Leading items can each have a line to themselves, so the widest one counts; the trailing ones
// stay together, so theirs are summed. Leading minimums of 40 and 70 against trailing ones of 30 +
// 8 + 30 = 68 give 70. The height is the one needed at that width.
QSize FlowRow::minimumSize() const {
    int leading = 0;
    int trailing = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QLayoutItem* item = m_items[i];
        if (item->isEmpty())
            continue;
        // Counted from the end of the full list, hidden items included, so hiding a trailing item
        // does not turn a leading one into a trailing one. arrange() uses the same test.
        if (i >= m_items.size() - m_trailing)
            trailing += (trailing ? m_gap : 0) + item->minimumSize().width();
        else
            leading = std::max(leading, item->minimumSize().width());
    }
    const QMargins margins = contentsMargins();
    const int width = std::max(leading, trailing) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

int FlowRow::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

// Only the width and the top left corner of the rectangle steer the placing; spare height stays
// empty below the last line.
void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

namespace {

int heightAt(const QLayoutItem* item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// The widths of one line's items: what they ask for, and the room left shared by those that can grow,
// as evenly as their own widths allow.
QList<int> lineWidths(const QList<QLayoutItem*>& line, int room) {
    QList<int> widths;
    QList<qsizetype> growing;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Capped by the room left at this point, which the fixed items before it have already
        // reduced.
        widths.append(std::min(line[i]->sizeHint().width(), room));
        if (line[i]->expandingDirections() & Qt::Horizontal)
            growing.append(i);
        else
            room -= widths.last();
    }
    // an item wider than an even share keeps its width; the others share what is left
    for (bool settled = false; !settled && !growing.isEmpty();) {
        settled = true;
        // Room 300 with a fixed item of 60 and growing ones asking 150 and 40 leaves 240, a share
        // of 120. The 150 keeps its width, and the 40 then grows to the remaining 90.
        const int share = room / int(growing.size());
        for (qsizetype k = 0; k < growing.size(); ++k) {
            if (widths[growing[k]] > share) {
                room -= widths[growing[k]];
                growing.removeAt(k);
                settled = false;
                // The removal changes both room and share, so the round starts afresh. A round
                // that does not settle takes one item out, so the loop ends, and it stops on an
                // empty list before dividing by zero.
                break;
            }
        }
    }
    for (qsizetype k = 0; k < growing.size(); ++k) {
        // Dividing what is left by the items left hands out the rounding remainder: 100 among
        // three gives 33, 33 and 34.
        const int share = room / int(growing.size() - k);
        widths[growing[k]] = share;
        room -= share;
    }
    return widths;
}

} // namespace

// First breaks the items into lines by the widths they ask for, then walks the lines to find
// heights and, if asked, set geometry. Measuring and placing share every decision, so
// heightForWidth matches what setGeometry does.
int FlowRow::arrange(const QRect& area, bool place) const {
    const QRect inside = area.marginsRemoved(contentsMargins());
    const int width = std::max(0, inside.width());
    QList<QList<QLayoutItem*>> lines;
    QList<QLayoutItem*> trailing;
    int used = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items[i];
        if (item->isEmpty())
            continue;
        if (i >= m_items.size() - m_trailing) {
            trailing.append(item);
            continue;
        }
        const int wanted = item->sizeHint().width();
        // The first item opens a line even when it is wider than the row. With width 200 and gap
        // 8, hints of 90 and 90 use 188; a further 60 would need 256 and starts a new line.
        if (lines.isEmpty() || used + m_gap + wanted > width) {
            lines.append(QList<QLayoutItem*>());
            used = wanted;
        } else {
            used += m_gap + wanted;
        }
        lines.last().append(item);
    }
    // the trailing items go on the last line when they fit there, else on a line of their own, narrowed
    // when even that is too small
    QList<int> trailingWidths;
    int trailingWidth = 0;
    for (const QLayoutItem* item : std::as_const(trailing)) {
        trailingWidths.append(item->sizeHint().width());
        trailingWidth += (trailingWidth ? m_gap : 0) + trailingWidths.last();
    }
    const bool ownLine = !trailing.isEmpty() && (lines.isEmpty() || used + m_gap + trailingWidth > width);
    // The empty line becomes the last one, where the trailing items are placed.
    if (ownLine)
        lines.append(QList<QLayoutItem*>());
    for (qsizetype i = 0; i < trailing.size() && trailingWidth > width; ++i) {
        // Narrows from the first trailing item on, none below its minimum, until the group fits.
        // In a width of 100, items of 80 and 40 with a gap of 8 are 28 too wide: if the first may
        // shrink to 60 it gives 20 and the second the other 8.
        const int cut =
            std::min(trailingWidth - width, trailingWidths[i] - trailing[i]->minimumSize().width());
        trailingWidths[i] -= std::max(0, cut);
        trailingWidth -= std::max(0, cut);
    }

    int y = inside.top();
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QList<QLayoutItem*>& line = lines[n];
        const bool last = n == lines.size() - 1;
        // On the last line the trailing group and the gap before it are reserved first, so growing
        // items cannot run into it. For an empty line the gap term turns negative, which is why
        // the call below passes 0.
        const int room = width - int(line.size() - 1) * m_gap -
                         (last && !line.isEmpty() && !trailing.isEmpty() ? trailingWidth + m_gap : 0);
        const QList<int> widths = lineWidths(line, line.isEmpty() ? 0 : room);
        int height = 0;
        // The line's height must be known before anything is placed, as lower items are centred in
        // it.
        for (qsizetype i = 0; i < line.size(); ++i)
            height = std::max(height, heightAt(line[i], widths[i]));
        if (last)
            for (qsizetype i = 0; i < trailing.size(); ++i)
                height = std::max(height, heightAt(trailing[i], trailingWidths[i]));
        if (place) {
            int x = inside.left();
            for (qsizetype i = 0; i < line.size(); ++i) {
                const int h = heightAt(line[i], widths[i]);
                line[i]->setGeometry(QRect(x, y + (height - h) / 2, widths[i], h));
                x += widths[i] + m_gap;
            }
            if (last) {
                // Pushes the group to the far end. If it is still wider than the row after
                // narrowing, it starts at the left edge instead of before it.
                x = std::max(inside.left(), inside.left() + width - trailingWidth);
                for (qsizetype i = 0; i < trailing.size(); ++i) {
                    const int h = heightAt(trailing[i], trailingWidths[i]);
                    trailing[i]->setGeometry(QRect(x, y + (height - h) / 2, trailingWidths[i], h));
                    x += trailingWidths[i] + m_gap;
                }
            }
        }
        y += height + (last ? 0 : m_lineGap);
    }
    const QMargins margins = contentsMargins();
    // With no shown item the height is 0, margins included. Otherwise y counts from inside.top(),
    // so the result does not depend on where the area lies.
    return lines.isEmpty() ? 0 : y - inside.top() + margins.top() + margins.bottom();
}

} // namespace quillamore
