#include "kit/ControlParts.h"
#include "kit/Colors.h"
#include "kit/Look.h"
#include "support/Palettes.h"
#include "support/WidgetsEnvironment.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

#include <functional>

namespace quillamore {
namespace {

struct Theme {
    const char* name;
    std::function<QPalette()> palette;
};

// The style's own light palette draws disabled text at 1.6:1 on its window; the desk's dark one at 3.7:1.
const Theme themes[] = {
    {"the style's light", [] { return QApplication::style()->standardPalette(); }},
    {"the desk's dark", [] { return palettes::dark(); }},
};

// Disabled text and symbols can still be read, on the window and on the plain action button's fill, yet
// stay fainter than enabled text; a palette whose disabled text reads already keeps it.
TEST(DisabledInk, IsLegibleAndFainterThanTextInLightAndDarkPalettes) {
    for (const Theme& theme : themes) {
        SCOPED_TRACE(theme.name);
        const QPalette palette = theme.palette();
        const QColor window = palette.color(QPalette::Disabled, QPalette::Window);
        const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
        const QColor buttonFill = look::mix(window, look::secondary(palette), 0.13);
        for (const QColor& background : {window, buttonFill}) {
            const QColor ink = controls::disabledInk(palette, background);
            EXPECT_GE(contrast(ink, background), 3.0) << ink.name().toStdString();
            EXPECT_LT(contrast(ink, background), contrast(text, background) / 2) << ink.name().toStdString();
        }
        const QColor own = palette.color(QPalette::Disabled, QPalette::WindowText);
        if (contrast(own, window) >= 3.0) {
            EXPECT_EQ(controls::disabledInk(palette).rgb(), own.rgb());
        }
    }
}

// Disabled, a switch's track recedes toward the window while its knob still shows on it, on and off.
TEST(SwitchColors, RecedeWhenDisabledAndStillShowTheKnob) {
    for (const Theme& theme : themes) {
        const QPalette palette = theme.palette();
        const QColor window = palette.color(QPalette::Window);
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(std::string(theme.name) + (checked ? ", on" : ", off"));
            const controls::SwitchColors enabled = controls::switchColors(palette, checked, true);
            const controls::SwitchColors disabled = controls::switchColors(palette, checked, false);
            EXPECT_LT(contrast(disabled.track, window), contrast(enabled.track, window));
            EXPECT_GE(contrast(disabled.knob, disabled.track), 1.4);
        }
        // on and off stay apart
        EXPECT_GE(contrast(controls::switchColors(palette, true, false).track,
                           controls::switchColors(palette, false, false).track),
                  1.2);
    }
}

} // namespace
} // namespace quillamore
