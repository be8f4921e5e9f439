#include "kit/SymbolLabel.h"
#include "kit/ControlParts.h"
#include "kit/Icons.h"
#include "support/WidgetsEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillamore {
namespace {

// What the label paints on its screen (the test runs at QT_SCALE_FACTOR 1 and 1.5 too).
QImage painted(SymbolLabel& label) {
    return label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The same drawing pixel for pixel, but for the rounding of compositing it.
testing::AssertionResult sameDrawing(const QImage& drawn, const QPixmap& symbol) {
    // the symbol over the window colour a grab fills in first
    QPixmap over(symbol.size());
    over.setDevicePixelRatio(symbol.devicePixelRatio());
    over.fill(QApplication::palette().color(QPalette::Window));
    {
        QPainter painter(&over);
        painter.drawImage(0, 0, symbol.toImage());
    }
    const QImage wanted = over.toImage().convertToFormat(QImage::Format_ARGB32);
    if (drawn.size() != wanted.size())
        return testing::AssertionFailure() << "drawn " << drawn.width() << "×" << drawn.height()
                                           << ", wanted " << wanted.width() << "×" << wanted.height();
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor a = drawn.pixelColor(x, y);
            const QColor b = wanted.pixelColor(x, y);
            if (std::abs(a.alpha() - b.alpha()) > 2 ||
                (b.alpha() > 128 && (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 ||
                                     std::abs(a.blue() - b.blue()) > 2)))
                return testing::AssertionFailure()
                       << "differs at " << x << ',' << y << ": " << a.name(QColor::HexArgb).toStdString()
                       << " for " << b.name(QColor::HexArgb).toStdString();
        }
    return testing::AssertionSuccess();
}

// Drawn for its screen's pixel ratio when it is painted, not scaled from a pixmap made for another.
TEST(SymbolLabel, IsDrawnForThePixelRatioOfItsScreen) {
    const QColor ink(0x12, 0x34, 0x56);
    SymbolLabel symbol;
    symbol.setSymbol(QStringLiteral("lock"), 16, ink);
    SymbolLabel mark;
    mark.setMark(48);
    EXPECT_EQ(symbol.sizeHint(), QSize(16, 16));
    const qreal ratio = symbol.devicePixelRatioF();
    EXPECT_TRUE(sameDrawing(painted(symbol), icons::pixmap(QStringLiteral("lock"), 16, ink, ratio)));
    EXPECT_TRUE(sameDrawing(painted(mark), icons::mark(48, ratio)));
}

// The style's light palette's disabled text is too faint to read, so the label reads it made legible.
TEST(SymbolLabel, TakesThePalettesDisabledTextColourWhenDisabled) {
    SymbolLabel symbol;
    symbol.setSymbol(QStringLiteral("lock"), 16, Qt::red);
    symbol.setEnabled(false);
    const QColor disabled = controls::disabledInk(symbol.palette());
    EXPECT_TRUE(sameDrawing(painted(symbol),
                            icons::pixmap(QStringLiteral("lock"), 16, disabled, symbol.devicePixelRatioF())));
}

} // namespace
} // namespace quillamore
