/*
 * Tests the display map in two layers. The geometry functions are checked first against worked
 * numbers: the fit of the desk into a view, the shapes of displays and windows, the dot grid and
 * the badges. The DisplayMap widget is then rendered into an image and probed pixel by pixel, and
 * is sent mouse and key events. The widget tests use the same geometry functions to find where to
 * probe and click, so a fault in the arithmetic shows up there as well.
 */
#include "kit/DisplayMap.h"
#include "kit/Colors.h"
#include "placement/Printers.h"
#include "support/WidgetsEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <memory>

namespace quillamore {
namespace {

// The one frame fills both rectangles of the Display, and an empty name falls back to the id.
Display display(const QString& id, Rect frame, bool primary = false, const QString& name = {}) {
    return Display{id, name.isEmpty() ? id : name, frame, frame, primary};
}

// The id is derived from the display's name, so it is the same on every run, but two windows made
// for one display would share it.
SavedWindow window(const QString& display, Rect frame) {
    return SavedWindow{
        QUuid::createUuidV5(QUuid(), display), QStringLiteral("org.example.App"), {}, {}, display, frame, {}};
}

// The tolerance only absorbs rounding in double arithmetic; it is far below anything that could be
// seen.
void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// ---- the arithmetic ----

TEST(MapFit, ScalesTheDeskIntoTheRoomLeftAndCentresIt) {
    const Display hd = display("HD", {0, 0, 1920, 1080}, true);
    const Display laptop = display("L", {0, 0, 1440, 900}, true);
    const Display rightOfLaptop = display("R", {1440, 0, 1920, 1080});
    const Display above = display("U", {0, -1080, 1920, 1080});
    // The menu's view is 115 high with 11 kept free above and below, which leaves 93 for a desk
    // 1080 high.
    const double menuScale = 93.0 / 1080.0;
    struct Case {
        const char* name;
        QList<Display> displays;
        QSizeF size;
        double scale;
        // where the listed display lands
        QString id;
        QRectF mapped;
    };
    // The free room is the size less 30 across and 22 down, and the smaller ratio wins. Side by
    // side the desk is 3360 wide: 290 ÷ 3360 = 0.0863 against 93 ÷ 1080 = 0.0861, so the height
    // still decides, narrowly. Stacked, the desk is 2160 high: 108 ÷ 2160 = 0.05, so each display
    // is 96 × 54, the upper at y = 11 and the lower at 11 + 54 = 65. With no room or no width the
    // scale is 0 and the display shrinks to the view's centre.
    const QList<Case> cases = {
        // min(290 ÷ 1920, 93 ÷ 1080): the height decides; about 165 × 93, centred across
        {"one display in the menu",
         {hd},
         {320, 115},
         menuScale,
         "HD",
         {(320 - 1920 * menuScale) / 2, 11, 1920 * menuScale, 93}},
        {"the width decides",
         {hd},
         {100, 200},
         70.0 / 1920.0,
         "HD",
         {15, (200 - 1080 * 70.0 / 1920.0) / 2, 70, 1080 * 70.0 / 1920.0}},
        {"side by side: the right one after the left",
         {laptop, rightOfLaptop},
         {320, 115},
         menuScale,
         "R",
         {(320 - 3360 * menuScale) / 2 + 1440 * menuScale, 11, 1920 * menuScale, 93}},
        {"above the primary is drawn above: nothing is flipped",
         {hd, above},
         {320, 130},
         108.0 / 2160.0,
         "U",
         {(320 - 1920 * 108.0 / 2160.0) / 2, 11, 96, 54}},
        {"the primary below it",
         {hd, above},
         {320, 130},
         108.0 / 2160.0,
         "HD",
         {(320 - 1920 * 108.0 / 2160.0) / 2, 65, 96, 54}},
        {"a view smaller than the free room", {hd}, {20, 10}, 0, "HD", {10, 5, 0, 0}},
        {"a display of no width", {display("Z", {0, 0, 0, 1080})}, {320, 115}, 0, "Z", {160, 57.5, 0, 0}},
        {"no displays", {}, {320, 115}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapFit fit = MapFit::of(c.displays, c.size);
        EXPECT_NEAR(fit.scale, c.scale, 1e-12);
        // Only the display named by the case is compared. With no displays the loop does not run,
        // and the scale alone is checked.
        for (const Display& d : c.displays) {
            if (d.id == c.id)
                expectRect(fit.map(d.frame), c.mapped);
        }
    }
}

TEST(MapShapes, InsetDisplaysAndWindowsAndSkipTinyWindows) {
    // a scale of 0.1 from a desk at the origin, offsets 10 and 5
    const MapFit fit{{0, 0, 1000, 1000}, 0.1, 10, 5};
    // The frame maps to (10, 5, 100, 50), and 1.6 comes off each side: 100 - 3.2 = 96.8 and 50 -
    // 3.2 = 46.8.
    expectRect(displayShape(fit, display("D", {0, 0, 1000, 500})), {11.6, 6.6, 96.8, 46.8});
    // Mapped to 2 × 2 this is smaller than the inset of 3.2, so the size stops at 0 rather than
    // going negative.
    expectRect(displayShape(fit, display("D", {0, 0, 20, 20})), {11.6, 6.6, 0, 0});

    struct Case {
        const char* name;
        Rect frame;
        std::optional<QRectF> shape;
    };
    // The first frame maps to (20, 25, 40, 30) and loses 1 on each side. The limit is judged
    // before the inset and is strict: 30 maps to 3 and is dropped, 31 maps to 3.1 and leaves 1.1.
    const QList<Case> cases = {
        {"inset by 1", {100, 200, 400, 300}, QRectF(21, 26, 38, 28)},
        {"3 points across is not drawn", {0, 0, 30, 300}, std::nullopt},
        {"3 points high is not drawn", {0, 0, 300, 30}, std::nullopt},
        {"just over 3 points is drawn", {0, 0, 31, 31}, QRectF(11, 6, 1.1, 1.1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRectF> shape = windowShape(fit, window("D", c.frame));
        ASSERT_EQ(shape.has_value(), c.shape.has_value());
        // After the assertion above both optionals agree, so testing one covers reading both.
        if (shape)
            expectRect(*shape, *c.shape);
    }
}

TEST(MapShapes, ThePrimaryBarRunsAlongTheTopAtLeastOnePointWide) {
    // The bar sits 2 in from the top left and is 4 narrower than the shape: 100 - 4 = 96. For a
    // shape 3 wide that would be -1, so the width is held at 1.
    expectRect(primaryBar({10, 20, 100, 50}), {12, 22, 96, 2});
    expectRect(primaryBar({10, 20, 3, 50}), {12, 22, 1, 2});
}

TEST(MapShapes, DotGridStartsAtSevenEveryElevenPoints) {
    struct Case {
        const char* name;
        QSizeF size;
        QList<QPointF> dots;
    };
    // Dots lie at 7, 18, 29 and so on, while the coordinate is strictly less than the size. A
    // width of 18.5 still takes the dot at 18; a width of 18 does not. Each case has a single row
    // or column, so the order in which a larger grid is walked is left open.
    const QList<Case> cases = {
        {"seven wide draws nothing", {7, 100}, {}},
        {"one column of two", {8, 19}, {{7, 7}, {7, 18}}},
        {"two columns of one", {18.5, 8}, {{7, 7}, {18, 7}}},
        {"eighteen is not less than eighteen", {18, 8}, {{7, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dotGrid(c.size), c.dots);
    }
    // Across, 7 + 28 × 11 = 315 is the last below 320, making 29 columns; down, 7 + 9 × 11 = 106
    // is the last below 115, making 10 rows.
    EXPECT_EQ(dotGrid({320, 115}).size(), 29 * 10);
}

TEST(MapBadges, NumberedInDeskOrderWithTheUsersNames) {
    // listed primary first, as the platform does; desk order is left to right, then top to bottom
    const QList<Display> displays = {display("P", {0, 0, 1440, 900}, true, "eDP-1"),
                                     display("L", {-1920, 0, 1920, 1080}, false, "DELL U2720Q"),
                                     display("T", {0, -1080, 1920, 1080}, false, "LG HDR 4K")};
    const MapFit fit = MapFit::of(displays, {320, 115});
    // Renames one display and passes the others' own names through, so the cases show both
    // outcomes of a rule.
    const DisplayNameRule named = [](const Display& d) {
        return d.id == "P" ? QStringLiteral("Built-in") : d.name;
    };
    struct Case {
        const char* name;
        DisplayNameRule rule;
        QStringList ids;
        QStringList names;
    };
    const QList<Case> cases = {
        {"with the user's names", named, {"L", "T", "P"}, {"DELL U2720Q", "LG HDR 4K", "Built-in"}},
        {"without a rule", {}, {"L", "T", "P"}, {"DELL U2720Q", "LG HDR 4K", "eDP-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<MapBadge> badges = mapBadges(fit, displays, c.rule);
        ASSERT_EQ(badges.size(), 3);
        for (qsizetype i = 0; i < badges.size(); ++i) {
            EXPECT_EQ(badges[i].number, i + 1);
            EXPECT_EQ(badges[i].id, c.ids[i]);
            EXPECT_EQ(badges[i].name, c.names[i]);
            // The badges come in desk order and the displays in listed order, so they are matched
            // by id and not by index.
            const Display& d = *std::find_if(displays.begin(), displays.end(),
                                             [&](const Display& x) { return x.id == badges[i].id; });
            // A badge's area is the whole mapped display, not just the disc drawn at its centre.
            expectRect(badges[i].area, fit.map(d.frame));
        }
    }
    // Index 2 is the third badge in desk order, the primary. The flag chooses between the wording
    // of an action and that of a plain label.
    EXPECT_EQ(badgeAccessibleName(mapBadges(fit, displays, named)[2], true),
              "Move focused window to display 3, Built-in");
    EXPECT_EQ(badgeAccessibleName(mapBadges(fit, displays, named)[0], false), "Display 1, DELL U2720Q");
    EXPECT_EQ(badgeToolTip(mapBadges(fit, displays, named)[1]), "Move focused window to 2 · LG HDR 4K");
}

// ---- the picture ----

QImage render(QWidget& widget, qreal ratio = 1) {
    // The image is sized in device pixels, 640 × 230 for the map at ratio 2, while painting and
    // probing stay in logical points.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    // without the window background, so what lies outside the rounded card stays transparent
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Colour channels of a pixel at logical coordinates.
QColor at(const QImage& image, QPointF p) {
    // Turns points into device pixels and rounds down: at ratio 2, x = 7.7 gives 15.4 and so pixel
    // 15. The point must lie inside the image.
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(std::floor(p.x() * r)), static_cast<int>(std::floor(p.y() * r)));
}

// `over` painted at `opacity` on `under`.
QColor blend(const QColor& over, double opacity, const QColor& under) {
    // Plain source-over for one channel: black at 0.65 on a channel of 100 leaves 0.35 × 100 = 35.
    const auto mix = [&](int a, int b) {
        return static_cast<int>(std::lround(opacity * a + (1 - opacity) * b));
    };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

// The tolerance allows for 8-bit rounding during painting and for slight shifts of the ground
// between two probes.
void expectColour(const QColor& actual, const QColor& expected, int tolerance = 3) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << "red";
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << "green";
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << "blue";
}

// Members are initialised in the order they are declared, so displays must stay ahead of fit,
// which is computed from it. The constructor's body runs after them and fills the map.
class DisplayMapPicture : public ::testing::Test {
protected:
    DisplayMapPicture() {
        // Must be the size given to MapFit::of() below, or the probes and clicks computed from fit
        // would miss what the widget draws.
        map.resize(320, 115);
        map.setContent(displays, {});
    }

    // a laptop on the left, the primary, and a larger display on its right
    const QList<Display> displays = {display("L", {0, 0, 1440, 900}, true, "Built-in"),
                                     display("R", {1440, 0, 1920, 1080}, false, "DELL U2720Q")};
    const MapFit fit = MapFit::of(displays, {320, 115});
    DisplayMap map;
};

TEST_F(DisplayMapPicture, ThePrimaryAloneCarriesTheMintBar) {
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = render(map, ratio);
        // Shapes are in logical points, so the same probes serve both ratios; at() does the
        // scaling.
        const QRectF left = displayShape(fit, displays[0]);
        const QRectF right = displayShape(fit, displays[1]);

        // the bar's middle row, a quarter along; below it the display's own fill
        const QPointF onBar(left.x() + left.width() / 4, primaryBar(left).center().y());
        // The bar is 2 points high and probed at its middle, so 4 points further down lies clear
        // of it. The fill is read from the picture instead of computed, which keeps this test
        // independent of how the fill is mixed.
        const QColor fill = at(image, onBar + QPointF(0, 4));
        expectColour(at(image, onBar), blend(mint(), 0.8, fill));

        // the same place on the other display shows its fill in its own colour, no bar
        const QPointF sameOnRight(right.x() + right.width() / 4, primaryBar(right).center().y());
        const QColor rightFill = at(image, sameOnRight + QPointF(0, 4));
        expectColour(at(image, sameOnRight), rightFill);
        EXPECT_GT(rightFill.blue(), rightFill.green()) << "blue-grey, not mint";
        EXPECT_GT(fill.green(), fill.blue()) << "mint";
    }
}

TEST_F(DisplayMapPicture, BadgesAreDarkDiscsWithWhiteDigitsAtEachDisplaysCentre) {
    const QImage image = render(map);
    for (const MapBadge& badge : mapBadges(fit, displays, {})) {
        SCOPED_TRACE(badge.number);
        const QPointF centre = badge.area.center();
        // left of the digit, still on the disc: black at 65 % over the display's fill
        const QColor fill = at(image, centre - QPointF(20, 0));
        // The disc reaches beyond 5.5 points from the centre but not as far as 20, where the fill
        // was sampled.
        expectColour(at(image, centre - QPointF(5.5, 0)), blend(Qt::black, 0.65, fill), 4);
        // the digit itself, near the centre
        int brightest = 0;
        // Where a digit's strokes fall depends on the font, so the brightest of 7 × 9 pixels
        // around the centre is taken rather than one fixed pixel.
        for (int dx = -3; dx <= 3; ++dx) {
            for (int dy = -4; dy <= 4; ++dy)
                brightest = std::max(brightest, at(image, centre + QPointF(dx, dy)).lightness());
        }
        EXPECT_GT(brightest, 200);
    }
}

TEST_F(DisplayMapPicture, WindowsAreCutAtTheirDisplaysEdge) {
    const QRectF left = displayShape(fit, displays[0]);
    const QRectF right = displayShape(fit, displays[1]);
    // The picture without windows is the reference: the renders differ only by the window, so any
    // difference at the probe means that it was drawn there.
    const QImage bare = render(map);
    // Desk row 600 lies inside the right window's 500 to 800. The probes 10 points higher fall at
    // about desk row 484, inside the 300 to 600 of the last two windows, so these would show if
    // they were not cut or left out.
    const double y = fit.map({0, 600, 1, 1}).center().y();
    struct Case {
        const char* name;
        SavedWindow window;
        QPointF probe;
        bool drawn;
    };
    const QList<Case> cases = {
        // the right display's window runs on past the desk's right end and below it
        {"inside its display", window("R", {3000, 500, 800, 300}), {right.right() - 5, y}, true},
        {"beyond the desk's right end", window("R", {3000, 500, 800, 300}), {right.right() + 2.5, y}, false},
        {"below the shorter display",
         window("L", {200, 700, 400, 400}),
         {left.x() + 25, left.bottom() + 3},
         false},
        {"above it, inside", window("L", {200, 700, 400, 400}), {left.x() + 25, left.bottom() - 4}, true},
        // a window of the left display reaching into the right one is not drawn there
        {"on the neighbour", window("L", {1000, 300, 800, 300}), {right.x() + 10, y - 10}, false},
        {"a window of a display not given",
         window("X", {1600, 300, 800, 300}),
         {right.x() + 30, y - 10},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the window of the case before, so each picture holds exactly one.
        map.setContent(displays, {c.window});
        const QImage image = render(map);
        EXPECT_EQ(at(image, c.probe) != at(bare, c.probe), c.drawn)
            << qPrintable(at(image, c.probe).name()) << " on " << qPrintable(at(bare, c.probe).name());
    }
}

TEST_F(DisplayMapPicture, DrawnAtFullResolutionOnARatioTwoScreen) {
    // The display's outline is 1.3 points: on a ratio-2 image at least one pixel across it is covered
    // whole; drawn at ratio 1 and scaled up, none would be.
    const QImage image = render(map, 2);
    ASSERT_EQ(image.size(), QSize(640, 230));
    const QRectF shape = displayShape(fit, displays[0]);
    // Works on device pixels directly, hence the factor 2. Half the height keeps the scan on the
    // straight part of the left edge, away from the corners.
    const int row = static_cast<int>(shape.center().y() * 2);
    int greenest = 0;
    // Scans 2 points to either side of the edge. The outline is 2.6 device pixels wide here, so
    // one pixel is covered whole wherever it falls.
    for (int x = static_cast<int>((shape.x() - 2) * 2); x <= static_cast<int>((shape.x() + 2) * 2); ++x)
        greenest = std::max(greenest, image.pixelColor(x, row).green());
    // Three points left of the shape is bare background, the ground on which the outline's
    // expected colour is mixed.
    const QColor outside = image.pixelColor(static_cast<int>((shape.x() - 3) * 2), row);
    EXPECT_GE(greenest, blend(mint(), 0.9, outside).green() - 4);
}

// ---- the buttons ----

void click(DisplayMap& map, const QPointF& p) {
    // Finds the child under the point as the window system would, and falls back to the map itself
    // for the background. The events go straight to that widget, so the map need not be shown.
    QWidget* target = map.childAt(p.toPoint());
    if (!target)
        target = &map;
    const QPointF local = target->mapFrom(&map, p);
    const QPointF global = map.mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // On release the button is no longer held, so it is named as the cause but absent from the set
    // of pressed buttons.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST_F(DisplayMapPicture, AClickAnywhereOnADisplayHandsOverItsId) {
    QStringList picked;
    map.setOnSelect([&](const QString& id) { picked.append(id); });
    const QRectF left = fit.map(displays[0].frame);
    const QRectF right = fit.map(displays[1].frame);
    click(map, left.center());
    click(map, right.topLeft() + QPointF(3, 3)); // near a corner, far from the badge
    click(map, left.bottomLeft() + QPointF(2, -2));
    click(map, {3, 3}); // the background
    // Three entries for four clicks: the one on the background adds nothing.
    EXPECT_EQ(picked, QStringList({"L", "R", "L"}));
}

TEST_F(DisplayMapPicture, TheBadgesSayWhatTheyDo) {
    map.setNameRule([](const Display& d) { return d.id == "L" ? QStringLiteral("Laptop") : d.name; });
    struct Case {
        const char* name;
        bool selectable;
        bool canSelect;
        QStringList accessibleNames;
        QStringList toolTips;
        bool reacts;
    };
    const QList<Case> cases = {
        {"buttons",
         true,
         true,
         {"Move focused window to display 1, Laptop", "Move focused window to display 2, DELL U2720Q"},
         {"Move focused window to 1 · Laptop", "Move focused window to 2 · DELL U2720Q"},
         true},
        {"buttons that cannot be used keep their tool tips",
         true,
         false,
         {"Move focused window to display 1, Laptop", "Move focused window to display 2, DELL U2720Q"},
         {"Move focused window to 1 · Laptop", "Move focused window to 2 · DELL U2720Q"},
         false},
        {"pictures only", false, true, {"Display 1, Laptop", "Display 2, DELL U2720Q"}, {"", ""}, false},
    };
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler holds this list by reference and the list lasts for one case only. The next
        // case sets another handler before it clicks, and the last case sets none, so no handler
        // outlives its list in use.
        QStringList picked;
        map.setOnSelect(c.selectable
                            ? DisplayMap::SelectHandler([&](const QString& id) { picked.append(id); })
                            : DisplayMap::SelectHandler());
        map.setCanSelect(c.canSelect);
        for (int n = 1; n <= 2; ++n) {
            // Looked up anew in each case, because badges are buttons with a handler and plain
            // widgets without one, so a change of handler can replace them.
            const auto* badge = map.findChild<QWidget*>(QStringLiteral("displayBadge%1").arg(n));
            ASSERT_NE(badge, nullptr);
            EXPECT_TRUE(badge->isVisibleTo(&map));
            EXPECT_EQ(badge->accessibleName(), c.accessibleNames[n - 1]);
            EXPECT_EQ(badge->toolTip(), c.toolTips[n - 1]);
        }
        click(map, fit.map(displays[1].frame).center());
        // With no handler there is no button to find, and the key and the second click are left
        // out.
        if (auto* button = map.findChild<QAbstractButton*>(QStringLiteral("displayBadge1"))) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(button, &enter);
            if (button->isEnabled()) {
                ASSERT_TRUE(widgets::clickOn(button));
            } else {
                // a click on a disabled badge must not act
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        // R comes from the click on the right display, the first L from the Return key and the
        // second L from the click on badge 1.
        EXPECT_EQ(picked, c.reacts ? QStringList({"R", "L", "L"}) : QStringList());
        // the badges are still drawn when they cannot be used
        const QImage image = render(map);
        // 5.5 points left of the centre is on the disc, and 15 further left is the display's fill,
        // which must be the lighter of the two.
        const QPointF disc = fit.map(displays[0].frame).center() - QPointF(5.5, 0);
        EXPECT_LT(at(image, disc).lightness(), at(image, disc - QPointF(15, 0)).lightness());
    }
}

TEST_F(DisplayMapPicture, ArrowsMoveBetweenDisplaysAndARefreshKeepsTheFocus) {
    QStringList picked;
    map.setOnSelect([&](const QString& id) { picked.append(id); });
    map.show();
    map.activateWindow();
    // A widget has the focus only in an active window, so the activation must be processed before
    // setFocus() is checked.
    QApplication::processEvents();
    auto* first = map.findChild<QAbstractButton*>(QStringLiteral("displayBadge1"));
    auto* second = map.findChild<QAbstractButton*>(QStringLiteral("displayBadge2"));
    ASSERT_TRUE(first && second);
    first->setFocus();
    ASSERT_TRUE(first->hasFocus());

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(first, &right);
    EXPECT_TRUE(second->hasFocus());
    // the same content again, as a view does on every change of state
    map.setContent(displays, {});
    map.setNameRule({});
    map.setCanSelect(true);
    // Asked through the pointer found before the refresh, so the same content must keep the badge
    // widgets themselves, not merely put the focus on new ones.
    EXPECT_TRUE(second->hasFocus());
    // The keypad's Enter is a different key from the Return sent elsewhere, and must pick the
    // display as well.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(second, &enter);
    EXPECT_EQ(picked, QStringList({"R"}));
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(second, &left);
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(DisplayMapPicture, AHandlerMayChangeTheMapFromItsOwnClick) {
    int calls = 0;
    // The handler takes away the display whose badge is being clicked and then clears itself, so
    // the map must get through its own click without relying on either of them afterwards.
    map.setOnSelect([&](const QString&) {
        ++calls;
        map.setContent({displays[0]}, {});
        map.setOnSelect({});
    });
    click(map, fit.map(displays[1].frame).center());
    QApplication::processEvents();
    // Objects given to deleteLater() are not reliably destroyed by processEvents() outside an
    // event loop. Sending the deferred deletions by hand keeps widgets already on their way out
    // from being found below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(map.findChild<QAbstractButton*>(), nullptr);
    // The remaining display keeps its badge, now as a picture instead of a button.
    EXPECT_NE(map.findChild<QWidget*>(QStringLiteral("displayBadge1")), nullptr);
}

TEST(DisplayMapEmpty, NoDisplaysDrawsTheBackgroundAlone) {
    DisplayMap map;
    map.resize(320, 115);
    map.setOnSelect([](const QString&) {});
    // A handler and a window are both given, yet without a display there is nothing to attach a
    // badge to and nothing to draw the window in.
    map.setContent({}, {window("X", {0, 0, 500, 500})});
    EXPECT_EQ(map.findChild<QWidget*>(), nullptr);
    const QImage image = render(map);
    // a dot, the background beside it, and the corner outside the rounded card
    EXPECT_GT(at(image, {7.7, 18.7}).lightness(), at(image, {12, 18.7}).lightness());
    // The point is the middle of the 320 × 115 view, halfway along the background's gradient, and
    // falls between the dots.
    expectColour(at(image, {160, 57}), blend(mapBackgroundStart(), 0.5, mapBackgroundEnd()), 3);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

} // namespace
} // namespace quillamore
