#include "kit/Icons.h"
#include "support/WidgetsEnvironment.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillamore {
namespace {

// Every opaque pixel of the drawing in `ink`; false when nothing is opaque.
testing::AssertionResult inkedIn(const QPixmap& drawn, const QColor& ink) {
    const QImage image = drawn.toImage();
    bool inked = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255) {
                inked = true;
                if (image.pixelColor(x, y).rgb() != ink.rgb())
                    return testing::AssertionFailure()
                           << "at " << x << ',' << y << ": " << image.pixelColor(x, y).name().toStdString();
            }
    return inked ? testing::AssertionSuccess() : testing::AssertionFailure() << "nothing drawn";
}

int mostOpaque(const QPixmap& drawn) {
    const QImage image = drawn.toImage();
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, image.pixelColor(x, y).alpha());
    return most;
}

// The tray icon is drawn for the pixel ratio asked, not scaled from a ratio made beforehand, whether Qt
// asks its engine for a pixmap or has it paint: Qt 6.8 changed what the size given to the engine counts.
TEST(Symbols, AreDrawnAtAnyPixelRatio) {
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        const QImage wanted = icons::mark(16, ratio).toImage();
        const QPixmap drawn = icons::trayIcon().pixmap(QSize(16, 16), ratio);
        EXPECT_EQ(drawn.size(), QSize(qRound(16 * ratio), qRound(16 * ratio)));
        EXPECT_EQ(drawn.devicePixelRatio(), ratio);
        EXPECT_TRUE(drawn.toImage() == wanted);

        QImage painted(wanted.size(), QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(ratio);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            icons::trayIcon().paint(&painter, QRect(0, 0, 16, 16));
        }
        EXPECT_TRUE(painted == wanted);

        const QPixmap symbol = icons::pixmap(QStringLiteral("pin"), 16, QColor(Qt::black), QIcon::Disabled,
                                             QGuiApplication::palette(), ratio);
        EXPECT_EQ(symbol.size(), drawn.size());
        EXPECT_EQ(symbol.devicePixelRatio(), ratio);
    }
}

// A symbol in a colour takes the palette's disabled text colour when disabled; the mark, in its own
// colours, fades.
TEST(Symbols, FadeWhenDisabled) {
    const QColor ink(0x12, 0x34, 0x56);
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x65, 0x43, 0x21));
    const QString pin = QStringLiteral("pin");
    EXPECT_TRUE(inkedIn(icons::pixmap(pin, 24, ink, QIcon::Normal, palette, 1.0), ink));
    EXPECT_TRUE(inkedIn(icons::pixmap(pin, 24, ink, QIcon::Disabled, palette, 1.0),
                        palette.color(QPalette::Disabled, QPalette::WindowText)));
    EXPECT_EQ(mostOpaque(icons::pixmap(icons::markName(), 24, std::nullopt, QIcon::Normal, palette, 1.0)),
              255);
    const int faded =
        mostOpaque(icons::pixmap(icons::markName(), 24, std::nullopt, QIcon::Disabled, palette, 1.0));
    EXPECT_GT(faded, 0);
    EXPECT_LT(faded, 128);
    EXPECT_LT(mostOpaque(icons::trayIcon().pixmap(QSize(24, 24), 1.0, QIcon::Disabled)), 128);
    EXPECT_TRUE(
        icons::pixmap(QStringLiteral("no.such.symbol"), 24, ink, QIcon::Disabled, palette, 1.0).isNull());
}

} // namespace
} // namespace quillamore
