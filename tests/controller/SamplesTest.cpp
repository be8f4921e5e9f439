/*
 * Exercises how layout samples are kept and which one a checkpoint gets. Recording replaces the
 * latest sample, but the spread one only when windows sit on more than one display, and a
 * checkpoint may then prefer that older sample. Layouts are built from display ids and times; the
 * frames are all alike.
 */
#include "controller/Samples.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

Display display(const QString& id) {
    return Display{id, {}, Rect{0, 0, 100, 100}, Rect{0, 0, 100, 100}, false};
}

// A sample taken at `seconds` on the given displays, with one window on each of `on`.
Layout sample(double seconds, const QList<QString>& setup, const QList<QString>& on) {
    Layout layout{Date{seconds}, {}, {}};
    for (const QString& id : setup)
        layout.displays.append(display(id));
    // Every window gets a fresh id, so a test has to compare with the sample it recorded and not
    // with one built again from the same arguments.
    for (const QString& id : on)
        layout.windows.append(SavedWindow{QUuid::createUuid(), "A", {}, {}, id, Rect{0, 0, 10, 10}, {}});
    return layout;
}

TEST(SamplesRecord, KeepsTheLatestSpreadSample) {
    Samples samples;
    EXPECT_TRUE(samples.isEmpty());

    const Layout spread = sample(10, {"A", "B"}, {"A", "B", "A"});
    const Layout single = sample(20, {"A", "B"}, {"B", "B"});
    const Layout empty = sample(30, {"A", "B"}, {});
    samples.record(spread);
    samples.record(single);
    EXPECT_EQ(samples.latest, single);
    EXPECT_EQ(samples.spread, spread);
    samples.record(empty);
    EXPECT_EQ(samples.latest, empty);
    EXPECT_EQ(samples.spread, spread);
}

// The spread sample is from second 100 and must be younger than 12 seconds: at 111.999 it is
// chosen, at 112 no longer. The setups {"A", "B"} and {"B", "A"} count as the same, so order does
// not matter.
TEST(SamplesCheckpoint, SpreadStandsInOnlyWhenRecentOnTheSameSetupAndLatestIsOnOneDisplay) {
    const Layout spread = sample(100, {"A", "B"}, {"A", "B"});
    const Layout single = sample(104, {"B", "A"}, {"A", "A"});
    const Layout alsoSpread = sample(104, {"A", "B"}, {"B", "A"});
    const Layout noWindows = sample(104, {"A", "B"}, {});
    struct Case {
        const char* name;
        std::optional<Layout> latest;
        std::optional<Layout> spread;
        double now;
        std::optional<Layout> expected;
    };
    const QList<Case> cases = {
        {"nothing recorded", {}, {}, 105, {}},
        {"no spread sample", single, {}, 105, single},
        {"spread 5 seconds old", single, spread, 105, spread},
        {"spread just under 12 seconds old", single, spread, 111.999, spread},
        {"spread 12 seconds old", single, spread, 112, single},
        {"spread from another setup", single, sample(100, {"A", "C"}, {"A", "C"}), 105, single},
        {"latest spread too", alsoSpread, spread, 105, alsoSpread},
        {"latest without windows", noWindows, spread, 105, noWindows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Samples samples{c.latest, c.spread};
        const std::optional<Layout> chosen = samples.checkpoint(Date{c.now});
        // Stops before an empty optional could be dereferenced below; the remaining cases are then
        // not run.
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (chosen) {
            EXPECT_EQ(*chosen, *c.expected);
        }
    }
}

} // namespace

} // namespace quillamore
