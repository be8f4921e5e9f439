/*
 * Shows a status as a rounded pill with a coloured dot and one line of text. What it shows changes
 * through setState, which stores the text and the flag, then asks for a new layout and a repaint.
 * The size hints and paintEvent share the constants below and textFont, so the text is cut only
 * when the pill gets less width than it asked for.
 */
#include "kit/StatusPill.h"

#include "kit/Colors.h"
#include "kit/ControlParts.h"
#include "kit/Look.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace quillamore {

using controls::showCutText;

StatusPill::StatusPill(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusPill::setState(const QString& text, bool good) {
    if (text == m_text && good == m_good)
        return;
    m_text = text;
    m_good = good;
    // Carries the whole status, even while the painted text is cut.
    setAccessibleName(tr("Status: %1").arg(text));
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

QSize StatusPill::sizeHint() const {
    const QFontMetrics metrics(textFont());
    // Text 60 wide asks for 16 + 6 + 5 + 60 + 2 = 89.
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
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.setBrush(m_good ? look::good(palette()) : look::warning(palette()));
    painter.drawEllipse(QRectF(pillPadX, (height() - dotSize) / 2.0, dotSize, dotSize));
    const QFont font = textFont();
    // Ends 6 short of the right edge, not 8, as slack against needless cutting: at a width of 89
    // the room is 64 for text 60 wide.
    const QRect room = rect().adjusted(pillPadX + dotSize + dotGap, 0, -pillPadX + 2, 0);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(m_text, Qt::ElideRight, room.width()));
}

} // namespace quillamore
