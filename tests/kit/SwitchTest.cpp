#include "kit/Switch.h"

#include "kit/Colors.h"
#include "kit/ControlParts.h"
#include "kit/Look.h"
#include "support/Palettes.h"
#include "support/WidgetsEnvironment.h"

#include <QApplication>
#include <QStyle>

#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillamore {
namespace {

TEST(Switch, DrawnInThePalettesColoursOnLightAndDark) {
    struct Case {
        const char* name;
        QColor window, text;
    };
    const Case cases[] = {
        {"light", QColor(0xef, 0xef, 0xef), QColor(0x20, 0x20, 0x20)},
        {"dark", QColor(0x2b, 0x2b, 0x2b), QColor(0xee, 0xee, 0xee)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Switch toggle(QStringLiteral("Test"));
        QPalette palette = toggle.palette();
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::WindowText, c.text);
        toggle.setPalette(palette);
        toggle.resize(toggle.sizeHint());
        const QPoint left(toggle.width() / 4, toggle.height() / 2);
        const QPoint right(toggle.width() * 3 / 4, toggle.height() / 2);

        // off: the knob on the left, a track that stands out from the window
        QImage image = toggle.grab().toImage();
        const QColor track = image.pixelColor(right);
        EXPECT_GE(std::abs(track.lightness() - c.window.lightness()), 25) << track.name().toStdString();
        EXPECT_GT(image.pixelColor(left).lightness(), track.lightness()) << "the knob";

        // on: the program's green as the palette reads it, the knob on the right and plain against it
        toggle.setChecked(true);
        image = toggle.grab().toImage();
        EXPECT_EQ(image.pixelColor(left).rgb(), look::accent(palette).rgb());
        EXPECT_GE(contrast(image.pixelColor(left), c.window), 4.5) << "the track";
        EXPECT_GE(contrast(image.pixelColor(right), image.pixelColor(left)), 4.5) << "the knob";
    }
}

// Disabled, the switch is drawn in its disabled colours rather than faded as a whole, which left the light
// palette's off knob hard to find.
TEST(Switch, DisabledIsDrawnInItsDisabledColoursNotFaded) {
    struct Case {
        const char* name;
        QPalette palette;
    };
    const Case cases[] = {
        {"light", QApplication::style()->standardPalette()},
        {"dark", palettes::dark()},
    };
    for (const Case& c : cases) {
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (checked ? ", on" : ", off"));
            Switch toggle(QStringLiteral("Test"));
            toggle.setPalette(c.palette);
            toggle.setChecked(checked);
            toggle.setEnabled(false);
            toggle.resize(toggle.sizeHint());
            const QPoint left(toggle.width() / 4, toggle.height() / 2);
            const QPoint right(toggle.width() * 3 / 4, toggle.height() / 2);
            const QImage image = toggle.grab().toImage();
            const controls::SwitchColors wanted = controls::switchColors(toggle.palette(), checked, false);
            EXPECT_EQ(image.pixelColor(checked ? left : right).rgb(), wanted.track.rgb()) << "the track";
            EXPECT_EQ(image.pixelColor(checked ? right : left).rgb(), wanted.knob.rgb()) << "the knob";
        }
    }
}

} // namespace
} // namespace quillamore
