/*
 * Checks the rules by which setups are identified, sorted, labelled and compared, using records
 * built in memory and no files. Most tests run a table of inputs through one function. Together
 * they show that the ids decide which setup it is, that position decides the order on the desk,
 * and that a difference in ids outranks a difference in geometry.
 */
#include "model/DisplayConfigurationChange.h"
#include "model/Profile.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// The visible area is set equal to the frame, as only one test here needs them to differ. The name
// comes last because most tests leave it out.
Display display(const QString& id, Rect frame, bool primary = false, const QString& name = {}) {
    return Display{id, name, frame, frame, primary};
}

TEST(SetupKey, SortsIdsAndJoinsWithBar) {
    struct Case {
        QList<Display> displays;
        QString key;
    };
    // All displays share one rectangle, so position cannot influence the key. Two displays with
    // the same id give "A|A": duplicates are kept, and the key still shows how many displays there
    // are.
    const Rect r{0, 0, 10, 10};
    const QList<Case> cases = {
        {{}, QString()},
        {{display("B", r), display("A", r)}, "A|B"},
        {{display("A", r), display("B", r)}, "A|B"},
        {{display("A", r), display("A", r)}, "A|A"},
        {{display("A", r)}, "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display::key(c.displays), c.key);
}

TEST(DeskOrder, LeftThenTopThenId) {
    // By left edge the order is -1920, 0, 1440, hence R, L, M. Sorting by id would give L, M, R,
    // and the given order is M, L, R, so neither passes by chance.
    const QList<Display> three = {display("M", {1440, 0, 10, 10}), display("L", {0, 0, 10, 10}),
                                  display("R", {-1920, 0, 10, 10})};
    const QList<Display> sorted = Display::ordered(three);
    EXPECT_EQ(sorted[0].id, "R");
    EXPECT_EQ(sorted[1].id, "L");
    EXPECT_EQ(sorted[2].id, "M");

    // All left edges are 0, so the top decides and B at -1080 comes first. The other two share
    // both edges and fall back to the id, where "0" sorts before "A".
    const QList<Display> stacked = {display("A", {0, 0, 10, 10}), display("B", {0, -1080, 10, 10}),
                                    display("0", {0, 0, 10, 10})};
    const QList<Display> byTop = Display::ordered(stacked);
    EXPECT_EQ(byTop[0].id, "B");
    EXPECT_EQ(byTop[1].id, "0");
    EXPECT_EQ(byTop[2].id, "A");
    EXPECT_TRUE(Display::ordered({}).isEmpty());
}

TEST(SetupLabel, NameThenSingleDisplayThenCount) {
    const Rect r{0, 0, 10, 10};
    struct Case {
        QString name;
        QList<Display> displays;
        QString label;
    };
    // Any name that is not empty wins, even a single space. A lone display lends its name even
    // when that is empty, so the count appears only for no displays or several.
    const QList<Case> cases = {
        {"Desk", {display("A", r, true, "Built-in")}, "Desk"},
        {" ", {display("A", r, true, "Built-in")}, " "},
        {"", {display("A", r, true, "Built-in")}, "Built-in"},
        {"", {display("A", r, true, "")}, ""},
        {"", {display("A", r), display("B", r), display("C", r)}, "3-display setup"},
        {"", {}, "0-display setup"},
    };
    for (const Case& c : cases) {
        Profile p{c.name, Layout{Date{}, c.displays, {}}, {}};
        EXPECT_EQ(p.label(), c.label);
    }
    // A profile without displays has an empty id, in line with the empty key for an empty list.
    EXPECT_EQ(Profile{}.id(), QString());
}

TEST(CompareDisplays, SameGeometryOrHardware) {
    const Display a = display("A", {0, 0, 1440, 900}, true, "Built-in");
    const Display b = display("B", {1440, 0, 1920, 1080}, false, "Studio");
    Display aMoved = a;
    // A move by a single unit is enough to count as a change of geometry.
    aMoved.frame.x = 1;
    Display aRenamed = a;
    aRenamed.name = "Other";
    // The name and the visible area differ here, yet the result is to be the same: neither takes
    // part in the comparison.
    aRenamed.visible = Rect{0, 25, 1440, 875};
    Display aSecondary = a;
    aSecondary.primary = false;
    Display bPrimary = b;
    bPrimary.primary = true;

    struct Case {
        QList<Display> saved;
        QList<Display> current;
        DisplayConfigurationChange result;
    };
    // Displays are matched by id, so their order in the list does not matter. Moving the primary
    // role counts as geometry, and a display added or removed counts as hardware.
    const QList<Case> cases = {
        {{}, {}, DisplayConfigurationChange::same},
        {{a, b}, {b, a}, DisplayConfigurationChange::same},
        {{a, b}, {aRenamed, b}, DisplayConfigurationChange::same},
        {{a, b}, {aMoved, b}, DisplayConfigurationChange::geometry},
        {{a, b}, {aSecondary, bPrimary}, DisplayConfigurationChange::geometry},
        {{a, b}, {a}, DisplayConfigurationChange::hardware},
        {{a}, {a, b}, DisplayConfigurationChange::hardware},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare(c.saved, c.current), c.result);
}

TEST(LayoutEquality, WindowOrderMatters) {
    // The two windows have random ids and different titles, so they are unequal and swapping them
    // makes a real difference.
    const SavedWindow w1{QUuid::createUuid(), "app", "", "one", "A", {0, 0, 10, 10}};
    const SavedWindow w2{QUuid::createUuid(), "app", "", "two", "A", {0, 0, 10, 10}};
    // Date and displays are the same on both sides, which leaves the order of the windows as the
    // only difference.
    EXPECT_NE((Layout{Date{1}, {}, {w1, w2}}), (Layout{Date{1}, {}, {w2, w1}}));
    EXPECT_EQ((Layout{Date{1}, {}, {w1, w2}}), (Layout{Date{1}, {}, {w1, w2}}));
}

} // namespace

} // namespace quillamore
