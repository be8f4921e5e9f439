/*
 * Paints a fixed 34 by 34 tile with a diagonal gradient and a window symbol in its middle, taking
 * no input and keeping no state.
 */
#include "kit/BrandMark.h"

#include "kit/Colors.h"
#include "kit/Icons.h"
#include "kit/Look.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quillamore {

BrandMark::BrandMark(QWidget* parent)
    : QWidget(parent) {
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
    painter.drawPath(look::roundedPath(tile, 9));
    constexpr int symbol = 19;
    // The integer division puts the symbol at 7, leaving 8 on the right and below. The pixel ratio
    // is passed on so the symbol is rendered for the screen's density.
    painter.drawPixmap(
        QRect((34 - symbol) / 2, (34 - symbol) / 2, symbol, symbol),
        icons::pixmap(QStringLiteral("macwindow.on.rectangle"), symbol, mint(), devicePixelRatioF()));
}

} // namespace quillamore
