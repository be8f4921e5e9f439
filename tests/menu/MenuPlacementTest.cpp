/*
 * Checks the arithmetic that places the menu, without opening a window. A display and an anchor
 * are chosen from the click and the icon, the frame is worked out from that pair and the content
 * height, and the result is converted to root coordinates. Screen space has its origin at the
 * primary display's bottom-left with y growing upward, while root has y growing downward, so a
 * frame's minY is its lower edge.
 */
#include "menu/MenuPlacement.h"
#include "placement/Printers.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillamore {
namespace {

// A 1600 × 1000 display at the origin; the anchor is the tray icon's rectangle.
const Rect wholeDisplay{0, 0, 1600, 1000};
// Sits on top of the display, from y 1000 to 1022, so the menu has to be pushed down to stay
// within the margin.
const Rect topTray{1500, 1000, 24, 22};

// The menu stands above the anchor only when the anchor's middle is below the middle of the
// visible frame. The gap to the anchor is 5, a fractional height is rounded up, and the margin
// wins over both the gap and the centring.
TEST(MenuPlacementFrame, HangsBelowATopTrayAndStandsAboveABottomOne) {
    struct Case {
        const char* name;
        Rect anchor;
        Rect visible;
        double contentHeight;
        Rect expected;
        bool upward;
    };
    // Standing above mirrors the hanging rule: an anchor ending at 424 puts the lower edge at 429,
    // which leaves 992 - 429 = 563 for content that asks for 900. Centring on x 800 gives 800 -
    // 175 = 625 when neither side limits it.
    const QList<Case> cases = {
        // margin 8, width 350, top min(max(9, 995), 992), height 201, x min(1242, max(8, 1337))
        {"top tray, right end", topTray, wholeDisplay, 200.4, {1242, 791, 350, 201}, false},
        {"content taller than the room scrolls", topTray, wholeDisplay, 5000, {1242, 8, 350, 984}, false},
        {"no content is still one point", topTray, wholeDisplay, 0, {1242, 991, 350, 1}, false},
        {"centred under an icon in the middle",
         {788, 1000, 24, 22},
         wholeDisplay,
         100,
         {625, 892, 350, 100},
         false},
        {"left end pushed inside the margin",
         {0, 1000, 24, 22},
         wholeDisplay,
         100,
         {8, 892, 350, 100},
         false},
        {"narrow display: narrower panel",
         {100, 1000, 24, 22},
         {0, 0, 300, 1000},
         100,
         {8, 892, 284, 100},
         false},
        // a quarter of 20 is 5, less than 8
        {"tiny display: the margin is a quarter", {0, 20, 4, 4}, {0, 0, 20, 20}, 100, {5, 5, 10, 10}, false},
        {"anchor far above: the top stays inside",
         {1500, 3000, 24, 22},
         wholeDisplay,
         100,
         {1242, 892, 350, 100},
         false},
        {"anchor exactly at the middle hangs below",
         {788, 489, 24, 22},
         wholeDisplay,
         100,
         {625, 384, 350, 100},
         false},

        // a 40-point panel along the bottom: the visible frame starts above it
        {"bottom tray, right end", {1500, 9, 24, 22}, {0, 40, 1600, 960}, 200.4, {1242, 48, 350, 201}, true},
        {"bottom tray, content taller than the room",
         {1500, 9, 24, 22},
         {0, 40, 1600, 960},
         5000,
         {1242, 48, 350, 944},
         true},
        {"bottom tray, no content", {1500, 9, 24, 22}, {0, 40, 1600, 960}, 0, {1242, 48, 350, 1}, true},
        {"cursor in the lower half", {788, 288, 24, 24}, wholeDisplay, 200.4, {625, 317, 350, 201}, true},
        {"cursor just below the middle", {788, 487, 24, 22}, wholeDisplay, 200.4, {625, 514, 350, 201}, true},
        {"below the middle, the room above limits the height",
         {788, 400, 24, 24},
         wholeDisplay,
         900,
         {625, 429, 350, 563},
         true},

        // a 48-point panel along the left edge
        {"left panel, icon near the top",
         {12, 900, 24, 24},
         {48, 0, 1552, 1000},
         200.4,
         {56, 694, 350, 201},
         false},
        {"left panel, icon near the bottom",
         {12, 60, 24, 24},
         {48, 0, 1552, 1000},
         200.4,
         {56, 89, 350, 201},
         true},
        {"right panel, icon near the bottom",
         {1564, 60, 24, 24},
         {0, 0, 1552, 1000},
         200.4,
         {1194, 89, 350, 201},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuPlacement placement{c.anchor, c.visible};
        // The direction is checked apart from the frame, so a wrong choice of side shows up as
        // such and not just as wrong numbers.
        EXPECT_EQ(placement.opensUpward(), c.upward);
        EXPECT_EQ(placement.frame(c.contentHeight), c.expected);
    }
}

TEST(MenuPlacementFrame, TheOldRuleLeftOnePointForABottomTray) {
    // the fault the upward rule mends: hanging below an anchor under the visible frame leaves no room
    const MenuPlacement placement{{1500, 9, 24, 22}, {0, 40, 1600, 960}};
    // Hanging would put the top at 49, just one point over the margin line at 48. Standing above
    // gives the full 201 points, from 48 to 249.
    const Rect frame = placement.frame(200.4);
    EXPECT_GT(frame.height, 1);
    EXPECT_GE(frame.minY(), 40 + 8);
    EXPECT_LE(frame.maxY(), 1000 - 8);
    // The anchor ends at 31, so the margin decides here and the gap is 17, more than the 5
    // required.
    EXPECT_GE(frame.minY() - placement.anchor.maxY(), 5);
}

// The first two fields stay empty; the choice is tested on the two rectangles alone.
Screen screen(Rect frame, Rect visible) {
    return Screen{{}, {}, frame, visible};
}

TEST(MenuPlacementChoose, TakesTheClickedDisplayElseTheOneUnderTheIcon) {
    // the primary 1600 × 1000 with a top panel, a 1920 × 1080 display to its right with a bottom panel
    const Screen primary = screen({0, 0, 1600, 1000}, {0, 0, 1600, 976});
    const Screen right = screen({1600, 0, 1920, 1080}, {1600, 40, 1920, 1040});
    // Same frame as the primary but another visible frame, so the result tells which of the two
    // was taken.
    const Screen mirror = screen({0, 0, 1600, 1000}, {0, 0, 1600, 1000});
    const Rect icon{1500, 976, 24, 24};
    struct Case {
        const char* name;
        Rect anchor;
        std::optional<QPointF> click;
        QList<Screen> screens;
        std::optional<MenuPlacement> expected;
    };
    // A click on the icon, or half a point off it, keeps the icon's rectangle. Elsewhere on a
    // display the anchor is a 24 × 24 square centred on the click: 3000, 20 gives 2988, 8. Without
    // a usable click the icon decides, and it must overlap a display: one ending at x 1600 only
    // touches the right display, which is listed first there so that a looser check would pick it.
    // An icon on no display falls back to the first in the list.
    const QList<Case> cases = {
        {"click on the icon",
         icon,
         QPointF(1510, 990),
         {primary, right},
         MenuPlacement{icon, primary.visibleFrame}},
        {"click a point off the icon still counts",
         icon,
         QPointF(1524.5, 975.5),
         {primary, right},
         MenuPlacement{icon, primary.visibleFrame}},
        {"click on another display's tray",
         icon,
         QPointF(3000, 20),
         {primary, right},
         MenuPlacement{Rect{2988, 8, 24, 24}, right.visibleFrame}},
        {"click on the primary away from the icon",
         icon,
         QPointF(100, 990),
         {primary, right},
         MenuPlacement{Rect{88, 978, 24, 24}, primary.visibleFrame}},
        {"a click on the shared edge belongs to the display right of it",
         icon,
         QPointF(1600, 500),
         {primary, right},
         MenuPlacement{Rect{1588, 488, 24, 24}, right.visibleFrame}},
        {"mirrored displays: the first in order",
         icon,
         QPointF(1510, 990),
         {mirror, primary},
         MenuPlacement{icon, mirror.visibleFrame}},
        {"no click: the display under the icon",
         Rect{3400, 10, 24, 24},
         std::nullopt,
         {primary, right},
         MenuPlacement{Rect{3400, 10, 24, 24}, right.visibleFrame}},
        {"click outside every display: the display under the icon",
         Rect{3400, 10, 24, 24},
         QPointF(-50, -50),
         {primary, right},
         MenuPlacement{Rect{3400, 10, 24, 24}, right.visibleFrame}},
        {"an icon touching a display's edge is not on it",
         Rect{1576, 976, 24, 24},
         std::nullopt,
         {right, primary},
         MenuPlacement{Rect{1576, 976, 24, 24}, primary.visibleFrame}},
        {"icon on no display: the first one",
         Rect{9000, 9000, 24, 24},
         std::nullopt,
         {primary, right},
         MenuPlacement{Rect{9000, 9000, 24, 24}, primary.visibleFrame}},
        {"no displays", icon, QPointF(1510, 990), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the optionals covers the empty list too, where there is no display to fall
        // back on.
        EXPECT_EQ(MenuPlacement::choose(c.anchor, c.click, c.screens), c.expected);
    }
}

// Root y is the primary's bottom edge in root less the rectangle's upper edge in screen space.
// With the primary at 180 and 900 high, a rectangle from 20 to 70 starts at 1080 - 70 = 1010; x is
// only shifted by 1920.
TEST(MenuPlacementRoot, ConvertsBetweenScreenSpaceAndRootCoordinates) {
    struct Case {
        const char* name;
        QRect primaryRoot;
        Rect screen;
        QRect root;
    };
    const QList<Case> cases = {
        {"the primary alone", {0, 0, 1600, 1000}, {1242, 791, 350, 201}, {1242, 8, 350, 201}},
        {"a panel standing on the bottom", {0, 0, 1600, 1000}, {1242, 48, 350, 201}, {1242, 751, 350, 201}},
        // a 1920 × 1080 display on the left, the primary right of it and 180 lower
        {"primary offset in root", {1920, 180, 1440, 900}, {10, 20, 100, 50}, {1930, 1010, 100, 50}},
        {"left of and above the primary", {1920, 180, 1440, 900}, {-1920, 0, 1920, 1080}, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rootFromScreen(c.screen, c.primaryRoot), c.root);
        // The way back must be exact, which it can be because these rectangles have whole edges.
        EXPECT_EQ(screenFromRoot(c.root, c.primaryRoot), c.screen);
    }
}

// Edges are rounded, not sizes: 10.4 becomes 10 and 110.6 becomes 111, so the width is 101.
// Rounding the width of 100.2 to 100 would end the left one at 110 and leave a pixel free before
// its neighbour.
TEST(MenuPlacementRoot, FractionalEdgesRoundWithoutGapsBetweenNeighbours) {
    const QRect primary{0, 0, 1600, 1000};
    const QRect left = rootFromScreen({10.4, 20.6, 100.2, 50.3}, primary);
    const QRect right = rootFromScreen({110.6, 20.6, 100, 50.3}, primary);
    EXPECT_EQ(left, QRect(10, 929, 101, 50));
    EXPECT_EQ(left.x() + left.width(), right.x());
}

// A plain flip puts row 0 at y 1000 and row 1000 at y 0, right on the displays' edges, so the
// point has to lie inside its pixel to belong to one display.
TEST(MenuPlacementRoot, APointerPixelFallsInsideItsDisplay) {
    const QRect primaryRoot{0, 0, 1600, 1000};
    const Screen primary = screen({0, 0, 1600, 1000}, {0, 40, 1600, 960});
    const Screen below = screen({0, -1080, 1920, 1080}, {0, -1080, 1920, 1080});
    // the top row of the primary and the first row of the display below it
    for (const auto& [pixel, expected] :
         {std::pair{QPoint(0, 0), primary}, std::pair{QPoint(5, 1000), below}}) {
        SCOPED_TRACE(pixel.y());
        const QPointF point = screenPointFromRoot(pixel, primaryRoot);
        // The primary comes first and would also be the fallback, so the second pixel passes only
        // if the display below is really found.
        const std::optional<MenuPlacement> placement =
            MenuPlacement::choose({point.x(), point.y(), 1, 1}, point, {primary, below});
        // Stops here when nothing was chosen, as the next line reads through the optional.
        ASSERT_TRUE(placement);
        EXPECT_EQ(placement->visibleFrame, expected.visibleFrame);
    }
}

} // namespace
} // namespace quillamore
