/*
 * Renders icons into pixmaps and reads back their size, pixel ratio and colour, for a named symbol
 * and for the tray icon. A name with no symbol has to give a null icon.
 */
#include "kit/Icons.h"
#include "support/WidgetsEnvironment.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

namespace quillamore {
namespace {

// Drawn for the pixel ratio asked, not scaled from a ratio made beforehand; disabled in the palette's
// disabled text colour.
TEST(Symbols, AreDrawnAtAnyPixelRatioAndFadeWhenDisabled) {
    const QColor ink(0x12, 0x34, 0x56);
    const QIcon symbol = icons::icon(QStringLiteral("pin"), ink);
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        for (const QIcon& icon : {symbol, icons::trayIcon()}) {
            const QPixmap drawn = icon.pixmap(QSize(16, 16), ratio);
            // The size is in device pixels, so 16 at ratio 1.25 must come out as 20 and at 1.5 as
            // 24.
            EXPECT_EQ(drawn.size(), QSize(qRound(16 * ratio), qRound(16 * ratio)));
            EXPECT_EQ(drawn.devicePixelRatio(), ratio);
        }
    }
    const QColor disabled = QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    const QImage image = symbol.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
    bool inked = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255) {
                // Blended edge pixels are left out, as rounding can shift their colour; the flag
                // keeps a blank image from passing without a single comparison.
                inked = true;
                EXPECT_EQ(image.pixelColor(x, y).rgb(), disabled.rgb()) << x << ',' << y;
            }
    EXPECT_TRUE(inked);
    EXPECT_TRUE(icons::icon(QStringLiteral("no.such.symbol"), ink).isNull());
}

} // namespace
} // namespace quillamore
