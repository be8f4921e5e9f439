/*
 * Checks the rectangle arithmetic of Display and Layout on plain values, without a window system:
 * which display owns a frame, how a frame is scaled, placed or stretched onto a display, and where
 * a saved window belongs on the current desk. The later tests build on the earlier rules, since
 * remapping a layout or finding a destination scales a frame, clamps it and then fits it to the
 * window's state. An empty optional stands for no answer, and expectRect compares it as a result
 * of its own. The tests share no state that changes, so their order does not matter.
 */
#include "model/Layout.h"
#include "placement/Printers.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// The name stays empty and the display is not primary; the tests here tell displays apart by id
// and geometry.
Display display(const QString& id, Rect frame, Rect visible) {
    return Display{id, {}, frame, visible, false};
}

// A display without panels: the visible area is the whole frame.
Display display(const QString& id, Rect frame) {
    return display(id, frame, frame);
}

SavedWindow window(const QString& display, Rect frame, const QString& app = "org.example.App", int id = 1) {
    return SavedWindow{QUuid(uint(id), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), app, {}, "Title", display, frame, {}};
}

// Takes optionals on both sides, so a table can list a missing result next to real rectangles.
void expectRect(const std::optional<Rect>& actual, const std::optional<Rect>& expected) {
    // A failed assertion leaves only this helper, not the calling test. It has to stop here
    // because the lines below would read an empty optional.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!expected)
        return;
    // Allows for rounding in the last digits, which thirds such as 1440 + 400 / 3 need.
    EXPECT_DOUBLE_EQ(actual->x, expected->x);
    EXPECT_DOUBLE_EQ(actual->y, expected->y);
    EXPECT_DOUBLE_EQ(actual->width, expected->width);
    EXPECT_DOUBLE_EQ(actual->height, expected->height);
}

TEST(Owner, LargestOverlapOfTheFullFrameFirstListedOnTies) {
    // The visible areas are only 10 by 10 and overlap none of the frames that expect an owner, so
    // those cases can pass only if the full frame is measured.
    const Display left = display("L", {0, 0, 1000, 1000}, {0, 0, 10, 10});
    const Display right = display("R", {1000, 0, 1000, 1000}, {1000, 0, 10, 10});
    struct Case {
        const char* name;
        Rect r;
        QList<Display> among;
        std::optional<QString> owner;
    };
    // The displays meet at x 1000, so a frame 100 wide at 940 has 60 points on the left one and 40
    // on the right. At 950 the halves are equal and the order of the list decides. A shared edge
    // or a frame without height has no area in common and gives no owner.
    const QList<Case> cases = {
        {"touches the left display's edge only", {-100, 0, 100, 100}, {left, right}, std::nullopt},
        {"inside one, touching the other", {900, 0, 100, 100}, {left, right}, "L"},
        {"60/40", {940, 0, 100, 100}, {left, right}, "L"},
        {"40/60", {960, 0, 100, 100}, {left, right}, "R"},
        {"50/50 goes to the first listed", {950, 0, 100, 100}, {left, right}, "L"},
        {"50/50 with the list reversed", {950, 0, 100, 100}, {right, left}, "R"},
        {"outside every display", {5000, 5000, 10, 10}, {left, right}, std::nullopt},
        {"no displays", {0, 0, 10, 10}, {}, std::nullopt},
        {"zero-height rectangle", {10, 10, 100, 0}, {left, right}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Display> owner = Display::owner(c.r, c.among);
        ASSERT_EQ(owner.has_value(), c.owner.has_value());
        if (owner) {
            EXPECT_EQ(owner->id, *c.owner);
        }
    }
}

TEST(Adapting, ScalesWithTheFullFramesAndClampsIntoTheVisibleArea) {
    const Display source = display("S", {0, 0, 1440, 900});
    // The 25 points missing at the top of the visible area set the two rules apart: scaling uses
    // the full height of 1080, clamping the visible 1055.
    const Display target = display("T", {1440, 0, 1920, 1080}, {1440, 25, 1920, 1055});
    struct Case {
        const char* name;
        Display target;
        Rect r;
        Display source;
        std::optional<Rect> expected;
    };
    // The scale is 1920 / 1440 = 4/3 across and 1080 / 900 = 1.2 down. In the second case x
    // becomes 1440 + 1333.33 and y 840, but a 960 by 540 window can start no further than 3360 -
    // 960 = 2400 and 1080 - 540 = 540. A source without a positive size gives no scale, and an
    // empty visible area leaves no room, so both give no result.
    const QList<Case> cases = {
        {"scaled", target, {100, 100, 720, 450}, source, Rect{1440 + 400.0 / 3.0, 120, 960, 540}},
        {"clamped from (2773.33, 840)", target, {1000, 700, 720, 450}, source, Rect{2400, 540, 960, 540}},
        {"larger than the visible area", target, {0, 0, 1440, 900}, source, Rect{1440, 25, 1920, 1055}},
        {"source of zero width", target, {100, 100, 720, 450}, display("S", {0, 0, 0, 900}), std::nullopt},
        {"source of negative height",
         target,
         {100, 100, 720, 450},
         display("S", {0, 0, 1440, -900}),
         std::nullopt},
        {"target with an empty visible area",
         display("T", {1440, 0, 1920, 1080}, {1440, 25, 1920, 0}),
         {100, 100, 720, 450},
         source,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(c.target.adapting(c.r, c.source), c.expected);
    }
}

TEST(Placing, KeepsSizeAndRelativePositionInTheFreeSpace) {
    const Display source = display("S", {0, 0, 1440, 900}, {0, 25, 1440, 875});
    const Display target = display("T", {1440, 0, 1920, 1080});
    struct Case {
        const char* name;
        Display target;
        Rect r;
        Rect expected;
    };
    // The position is a fraction of the space the window leaves free. In the first case that is
    // 100 / (1440 - 800) = 0.15625 across and 75 / (875 - 600) = 0.2727 down; the target has 1120
    // and 480 points free, which gives 1440 + 175 = 1615 and 130.9, rounded to 131. A window that
    // leaves no free space in the source is centred. The last case has the source's id, and that
    // alone keeps the frame as it is, whatever the size of the target.
    const QList<Case> cases = {
        {"fractions 0.15625 and 0.2727", target, {100, 100, 800, 600}, {1615, 131, 800, 600}},
        // 102.5 rounds away from zero
        {"wider and as tall as the source: centred", target, {-50, 25, 1600, 875}, {1600, 103, 1600, 875}},
        {"left of the visible area: fraction 0", target, {-300, 25, 800, 600}, {1440, 0, 800, 600}},
        {"right of the free space: fraction 1", target, {1200, 700, 400, 575}, {2960, 505, 400, 575}},
        {"reduced to the target's visible size",
         display("T", {1440, 0, 1280, 800}),
         {100, 100, 1400, 600},
         {1440, 55, 1280, 600}},
        {"half below zero rounds away from zero",
         display("T", {-1921, -1081, 1920, 1080}),
         {0, 25, 1440, 875},
         {-1681, -979, 1440, 875}},
        {"the window's own display: unchanged even off the edge",
         display("S", {0, 0, 10, 10}),
         {-50, 800, 300, 300},
         {-50, 800, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(c.target.placing(c.r, source), c.expected);
    }
}

// One primary display; the saved window hangs 100 points off its right edge and 25 off its bottom
// visible edge.
class Destination : public ::testing::Test {
protected:
    // The visible area ends at 25 + 850 = 875, so it leaves out 25 points at the top and 25 at the
    // bottom.
    const Display primary = display("P", {0, 0, 1440, 900}, {0, 25, 1440, 850});
    // Not part of the saved layout; it plays the display that is connected later.
    const Display second = display("Q", {1440, 0, 1920, 1080});
    // Reaches x 1540 and y 900, past the visible edges at 1440 and 875, so any clamping shows in
    // the result.
    const SavedWindow hanging = window("P", {1340, 600, 200, 300});
    const Layout layout{Date{100}, {primary}, {hanging}};
};

TEST_F(Destination, FollowsTheDesk) {
    Display dockMoved = primary;
    dockMoved.visible = {60, 0, 1380, 900};
    Display moved = primary;
    // Only the full frame shifts; the visible area stays where it was.
    moved.frame.x = 1;
    struct Case {
        const char* name;
        QList<Display> on;
        std::optional<Rect> expected;
    };
    // A window that hangs over the edge goes back exactly there only if the desk equals the saved
    // one. Any difference, even a new display elsewhere, turns clamping on: x becomes 1440 - 200 =
    // 1240 and y 875 - 300 = 575. With the dock moved the visible bottom is at 900, so y can stay
    // at 600.
    const QList<Case> cases = {
        {"unchanged desk: exactly as saved", {primary}, Rect{1340, 600, 200, 300}},
        {"dock moved: clamped at scale 1", {dockMoved}, Rect{1240, 600, 200, 300}},
        {"display not connected", {second}, std::nullopt},
        {"second display appeared: clamped", {primary, second}, Rect{1240, 575, 200, 300}},
        {"frame moved by one point", {moved}, Rect{1240, 575, 200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(layout.destination(hanging, c.on), c.expected);
    }
}

TEST_F(Destination, NothingForAnUnknownOrDegenerateSavedDisplay) {
    // X is connected, but the layout has no saved geometry for it and so no source to scale from.
    EXPECT_FALSE(layout.destination(window("X", {0, 0, 10, 10}), {primary, display("X", {0, 0, 9, 9})}));

    Display flat = primary;
    flat.frame.height = 0;
    const Layout degenerate{Date{}, {flat}, {hanging}};
    // The desk equals the saved one here, yet the zero height still gives no destination. An
    // unchanged desk does not bypass the check of the size.
    EXPECT_FALSE(degenerate.destination(hanging, {flat}));
}

TEST(Remapped, MapsEveryWindowOrNothing) {
    const Display a = display("A", {0, 0, 1000, 1000});
    const Display b = display("B", {1000, 0, 1000, 1000});
    // Holds no windows, but must be given a target like the others or the whole remapping fails.
    const Display empty = display("E", {3000, 0, 1000, 1000});
    const Display target = display("T", {0, 0, 2000, 500});
    const Layout layout{
        Date{42},
        {a, b, empty},
        {window("A", {100, 100, 500, 500}, "one", 1), window("B", {1100, 0, 200, 200}, "two", 2)}};

    // Several saved displays may share one target.
    const std::optional<Layout> both = layout.remapped({target}, {{"A", "T"}, {"B", "T"}, {"E", "T"}});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->date, layout.date);
    EXPECT_EQ(both->displays, QList<Display>{target});
    ASSERT_EQ(both->windows.size(), 2);
    // The target is twice as wide and half as high as A, so 100, 100, 500, 500 becomes 200, 50,
    // 1000, 250.
    EXPECT_EQ(both->windows[0].frame, (Rect{200, 50, 1000, 250}));
    // Positions are taken relative to the window's own display: 1100 is 100 points into B, which
    // becomes 200 on the target.
    EXPECT_EQ(both->windows[1].frame, (Rect{200, 0, 400, 100}));
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(both->windows[i].display, "T");
        EXPECT_EQ(both->windows[i].id, layout.windows[i].id);
        EXPECT_EQ(both->windows[i].app, layout.windows[i].app);
        EXPECT_EQ(both->windows[i].title, layout.windows[i].title);
    }

    struct Case {
        const char* name;
        QList<Display> to;
        QHash<QString, QString> assignment;
    };
    // One gap is enough to get no layout at all, so a caller never receives one with windows left
    // out. In the last case F has an empty visible area and cannot take the window from B.
    const QList<Case> failing = {
        {"no target displays", {}, {{"A", "T"}, {"B", "T"}, {"E", "T"}}},
        {"a saved display without windows left out", {target}, {{"A", "T"}, {"B", "T"}}},
        {"assigned to a display that is not connected", {target}, {{"A", "T"}, {"B", "Z"}, {"E", "T"}}},
        {"one window cannot be placed",
         {target, display("F", {0, 0, 10, 10}, {0, 0, 0, 0})},
         {{"A", "T"}, {"B", "F"}, {"E", "T"}}},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(layout.remapped(c.to, c.assignment));
    }

    Layout orphan = layout;
    // The window names a display that the layout does not list, so even a complete assignment
    // cannot place it.
    orphan.windows.append(window("gone", {0, 0, 10, 10}));
    EXPECT_FALSE(orphan.remapped({target}, {{"A", "T"}, {"B", "T"}, {"E", "T"}}));
}

TEST(Fitting, AMaximizedOrFullScreenWindowFillsItsDisplay) {
    const Display d = display("D", {1440, 0, 1920, 1080}, {1440, 30, 1920, 1050});
    const Rect r{1500, 100, 800, 600};
    struct Case {
        const char* name;
        WindowState state;
        Rect fitted;
    };
    // Each maximized direction takes its position and size from the visible area, while the other
    // keeps its own: vertically y becomes 30 and the height 1050, with x 1500 and width 800 kept.
    // Full-screen uses the whole frame and wins over maximized. Being minimized does not change
    // the frame.
    const QList<Case> cases = {
        {"plain", {}, r},
        {"minimized", {.minimized = true}, r},
        {"maximized", {.maximizedVertically = true, .maximizedHorizontally = true}, d.visible},
        {"maximized vertically", {.maximizedVertically = true}, {1500, 30, 800, 1050}},
        {"maximized horizontally", {.maximizedHorizontally = true}, {1440, 100, 1920, 600}},
        {"full-screen", {.fullScreen = true}, d.frame},
        {"full-screen and maximized", {.maximizedVertically = true, .fullScreen = true}, d.frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(d.fitting(r, c.state), c.fitted);
    }
}

TEST(Fitting, OntoAnotherDisplayAMaximizedWindowFillsItsDestination) {
    // saved on a display with a panel along the top; the destination has one along the bottom
    const Display saved = display("S", {0, 0, 1440, 900}, {0, 30, 1440, 870});
    const Display other = display("O", {0, 0, 1920, 1080}, {0, 0, 1920, 1050});
    SavedWindow maximized = window("S", saved.visible);
    maximized.state = {.maximizedVertically = true, .maximizedHorizontally = true};
    SavedWindow full = window("S", saved.frame, "org.example.App", 2);
    full.state = {.fullScreen = true};
    // Maximized in one direction only, so its height must follow the destination while its width
    // is merely scaled.
    SavedWindow tall = window("S", {100, 30, 600, 870}, "org.example.App", 3);
    tall.state = {.maximizedVertically = true};
    const Layout layout{Date{}, {saved}, {maximized, full, tall}};

    const std::optional<Layout> remapped = layout.remapped({other}, {{"S", "O"}});
    ASSERT_TRUE(remapped);
    expectRect(remapped->windows[0].frame, other.visible);
    // Clamping alone would cut the height to the visible 1050; a full-screen window has to cover
    // all 1080 points.
    expectRect(remapped->windows[1].frame, other.frame);
    // Scaling alone gives y 36 and height 1044, and clamping then pulls y up to 6. Fitting comes
    // on top of that and makes it exactly 0 and 1050.
    EXPECT_DOUBLE_EQ(remapped->windows[2].frame.y, 0);
    EXPECT_DOUBLE_EQ(remapped->windows[2].frame.height, 1050);
    // The state travels with the window, so it can be maximized again on the new display.
    EXPECT_EQ(remapped->windows[0].state, maximized.state);

    // the same display with other geometry: a destination of its own size
    const Display moved = display("S", {0, 0, 1920, 1080}, {0, 0, 1920, 1050});
    // The id is the same but the geometry is not, so the saved frame no longer applies and the
    // window fills the visible area as it is now.
    expectRect(layout.destination(maximized, {moved}), moved.visible);
    expectRect(layout.destination(full, {moved}), moved.frame);
}

TEST(ForApp, KeepsOnlyThatApplicationsWindowsInOrder) {
    const Display a = display("A", {0, 0, 1000, 1000});
    const Layout layout{Date{7},
                        {a},
                        {window("A", {0, 0, 1, 1}, "one", 1), window("A", {0, 0, 2, 2}, "two", 2),
                         window("A", {0, 0, 3, 3}, "one", 3)}};
    const Layout one = layout.forApp("one");
    EXPECT_EQ(one.date, layout.date);
    // The displays stay even if no window uses them, because finding a destination compares the
    // desk with the saved displays.
    EXPECT_EQ(one.displays, layout.displays);
    EXPECT_EQ(one.windows, (QList<SavedWindow>{layout.windows[0], layout.windows[2]}));

    // An unknown application gives a layout without windows, not a failure.
    const Layout none = layout.forApp("three");
    EXPECT_EQ(none.displays, layout.displays);
    EXPECT_TRUE(none.windows.isEmpty());
}

} // namespace

} // namespace quillamore
