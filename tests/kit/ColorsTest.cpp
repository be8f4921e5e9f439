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

TEST(Contrast, FollowsTheGuidelinesFormula) {
    EXPECT_DOUBLE_EQ(contrast(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrast(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(contrast(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
    // the guidelines' own example: #767676 on white is just readable
    EXPECT_NEAR(contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

struct Theme {
    const char* name;
    std::function<QPalette()> palette;
};

// Every mark the views draw in the program's coloured roles is read against the window and the base colour
// (and the knob against the accent it sits on), in the palettes people run.
TEST(Contrast, ColouredMarksAreReadableInLightAndDarkPalettes) {
    const Theme themes[] = {
        {"the style's light", [] { return QApplication::style()->standardPalette(); }},
        {"white",
         [] { return palettes::plain(QColor(0xfa, 0xfa, 0xfa), Qt::white, QColor(0x20, 0x20, 0x20)); }},
        {"the desk's dark", [] { return palettes::dark(); }},
        {"near black",
         [] { return palettes::plain(QColor(0x24, 0x24, 0x24), QColor(0x1e, 0x1e, 0x1e), Qt::white); }},
    };
    struct Mark {
        const char* name;
        QColor (*colour)(const QPalette&);
    };
    const Mark marks[] = {
        {"accent (symbols, check mark, switch track)", look::accent},
        {"good (status dot)", look::good},
        {"warning (status dot, error text)", look::warning},
    };
    for (const Theme& theme : themes) {
        const QPalette palette = theme.palette();
        for (const Mark& mark : marks) {
            for (const QPalette::ColorRole background : {QPalette::Window, QPalette::Base}) {
                EXPECT_GE(contrast(mark.colour(palette), palette.color(background)), 4.5)
                    << mark.name << " on " << (background == QPalette::Window ? "window" : "base") << " in "
                    << theme.name;
            }
        }
        EXPECT_GE(contrast(look::onAccent(palette), look::accent(palette)), 4.5)
            << "the knob on the accent in " << theme.name;
    }
}

} // namespace
} // namespace quillamore
