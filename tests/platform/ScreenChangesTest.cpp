/*
 * Checks how a burst of screen events becomes at most one notification: changed, blinked or
 * nothing. `eventAt` begins a burst, `monitorLeft` notes that a monitor went away during it, and
 * `settle` compares the screens it is given with those last known and reports the seconds since
 * the burst began. Most tests pass made-up time points, so none of them waits. `compare` is used
 * where the reading of the screens itself may fail. The last test covers `ScreenPower`, which
 * turns on/off readings into sleep and wake.
 */
#include "platform/ScreenChanges.h"

#include "support/FakeScreens.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillamore {

namespace {

using namespace std::chrono_literals;

Screen screen(quint32 number, Rect frame, Rect visible) {
    return Screen{number, QStringLiteral("Display %1").arg(number), frame, visible};
}

// Screen 1 is 900 high with 870 visible, so a strut of 30 lies at its bottom edge.
const QList<Screen> two = {screen(1, {0, 0, 1440, 900}, {0, 0, 1440, 870}),
                           screen(2, {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080})};
// This list and the next read `two` during static initialisation, so they must stay below it.
const QList<Screen> one = {two.front()};
// The same strut of 30, now at the top: frame and visible size are unchanged and only the visible
// origin differs.
const QList<Screen> panelMoved = {screen(1, {0, 0, 1440, 900}, {0, 30, 1440, 870}), two.back()};

// The gathering over recorded screens, started on `first` (none: the first read fails), and what its
// notifications said, each report with its secondsAgo.
struct Watch {
    explicit Watch(const std::optional<QList<Screen>>& first) {
        if (first)
            screens.setScreens(*first);
        // `start` does the first read, so failure must be set before it and lifted after it; later
        // reads then succeed in either case.
        screens.setFailing(!first);
        QObject::connect(&notifications, &Notifications::screenParametersChanged,
                         [this](double ago) { changed.push_back(ago); });
        QObject::connect(&notifications, &Notifications::screensBlinked,
                         [this](double ago) { blinked.push_back(ago); });
        changes.start();
        screens.setFailing(false);
    }
    // `changes` is given references to `screens` and `notifications`, so it has to be declared
    // after both.
    Notifications notifications;
    FakeScreens screens;
    ScreenChanges changes{screens, notifications, 100ms, 100ms};
    std::vector<double> changed;
    std::vector<double> blinked;
};

// A KVM or a dock switching sources: another EDID on the same connector, in the same place and size.
TEST(ScreenChanges, AnotherMonitorInTheSamePlaceIsAChange) {
    const auto start = std::chrono::steady_clock::time_point{} + 100s;
    for (const bool edidChanged : {true, false}) {
        SCOPED_TRACE(edidChanged ? "another EDID" : "the same EDID");
        Notifications notifications;
        // `Watch` does not fit here: it starts in its constructor, and the UUID must be set before
        // the first read.
        FakeScreens screens;
        screens.setScreens(two);
        screens.setUuid(2, QStringLiteral("A0000000-0000-5000-8000-00000000000A"));
        std::vector<double> changed;
        QObject::connect(&notifications, &Notifications::screenParametersChanged,
                         [&](double ago) { changed.push_back(ago); });
        ScreenChanges changes{screens, notifications, 100ms, 100ms};
        changes.start();
        if (edidChanged)
            screens.setUuid(2, QStringLiteral("B0000000-0000-5000-8000-00000000000B"));
        changes.eventAt(start);
        // The list handed over equals the first one in both rounds, so the difference can only be
        // found through the UUID that `screens` gives.
        changes.settle(two, start + 300ms);
        EXPECT_EQ(changed.size(), edidChanged ? 1u : 0u);
    }
}

TEST(ScreenChanges, ABurstMakesOneReportOfWhatItLeftBehind) {
    enum class Report { none, changed, blinked };
    struct Case {
        const char* label;
        QList<Screen> after;
        bool monitorLeft;
        Report expected;
    };
    // The last two cases end with the same screens; only the note that a monitor left makes the
    // one a blink and the other nothing.
    const std::vector<Case> cases = {
        {"a monitor unplugged", one, true, Report::changed},
        {"only a panel's strut moved", panelMoved, false, Report::changed},
        {"a monitor went and came back as it was", two, true, Report::blinked},
        {"events that changed nothing", two, false, Report::none},
    };
    const auto start = std::chrono::steady_clock::time_point{} + 100s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Watch watch(two);
        ScreenChanges& changes = watch.changes;
        changes.eventAt(start);
        if (c.monitorLeft)
            changes.monitorLeft();
        // later events of the burst do not move its beginning
        changes.eventAt(start + 200ms);
        changes.settle(c.after, start + 500ms);

        EXPECT_EQ(watch.changed.size(), c.expected == Report::changed ? 1u : 0u);
        EXPECT_EQ(watch.blinked.size(), c.expected == Report::blinked ? 1u : 0u);
        const std::vector<double>& reported = c.expected == Report::blinked ? watch.blinked : watch.changed;
        // The size checks above do not stop the test, so an empty list must not reach `front()`.
        // The expected 0.5 counts from the first event; counted from the one at 200 ms it would be
        // 0.3.
        if (c.expected != Report::none && !reported.empty()) {
            EXPECT_DOUBLE_EQ(reported.front(), 0.5);
        }
    }
}

TEST(ScreenChanges, TheNextBurstIsJudgedAgainstTheScreensLastReported) {
    Watch watch(two);
    ScreenChanges& changes = watch.changes;
    const auto t = std::chrono::steady_clock::time_point{} + 10s;

    changes.eventAt(t);
    changes.monitorLeft();
    // This report makes `one` the list to compare with. Measured against the screens at the start,
    // the return to `two` would look like no change.
    changes.settle(one, t + 1s);
    ASSERT_EQ(watch.changed.size(), 1u);

    // the monitor left in the burst before: this one, which brings it back, is a change, not a blink
    changes.eventAt(t + 5s);
    changes.settle(two, t + 5s);
    ASSERT_EQ(watch.changed.size(), 2u);
    EXPECT_TRUE(watch.blinked.empty());
    EXPECT_DOUBLE_EQ(watch.changed.back(), 0.0);

    // the same screens once more, with no burst begun: nothing to say
    changes.settle(two, t + 9s);
    EXPECT_EQ(watch.changed.size(), 2u);
}

TEST(ScreenChanges, ScreensNeverSeenBeforeAreAChange) {
    // the first read failed when watching began
    Watch watch(std::nullopt);
    ScreenChanges& changes = watch.changes;
    // With no earlier list to compare with, the screens are reported even though no event began a
    // burst.
    changes.settle(two, std::chrono::steady_clock::time_point{});
    EXPECT_EQ(watch.changed.size(), 1u);
}

TEST(ScreenChanges, AReadThatFailsReportsNothingAndKeepsTheBurst) {
    Watch watch(two);
    ScreenChanges& changes = watch.changes;
    // This burst is not given a made-up time, so the seconds reported at the end can only be
    // checked for not being negative.
    changes.eventCame();
    changes.monitorLeft();

    // the server did not answer: not "no screens", and the burst waits for the next read
    watch.screens.setFailing(true);
    changes.compare();
    EXPECT_TRUE(watch.changed.empty());
    EXPECT_TRUE(watch.blinked.empty());

    watch.screens.setFailing(false);
    // The screens equal those of the start, so without the remembered `monitorLeft` this read
    // would report nothing.
    changes.compare();
    EXPECT_TRUE(watch.changed.empty());
    ASSERT_EQ(watch.blinked.size(), 1u) << "the monitor that left in the burst was forgotten";
    EXPECT_GE(watch.blinked.front(), 0.0);
}

TEST(ScreenPower, OnlyItsTurnsAreReported) {
    struct Case {
        const char* label;
        std::vector<bool> readings;
        std::vector<const char*> expected;
    };
    // The state before the first reading counts as on: a first "on" is silent and a first "off" is
    // a sleep. In the last case the second "off" repeats the state and adds nothing.
    const std::vector<Case> cases = {
        {"on from the start", {true, true}, {}},
        {"off at the first reading", {false}, {"sleep"}},
        {"off and on again", {true, false, false, true}, {"sleep", "wake"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Notifications notifications;
        std::vector<const char*> heard;
        QObject::connect(&notifications, &Notifications::screensDidSleep, [&] { heard.push_back("sleep"); });
        QObject::connect(&notifications, &Notifications::screensDidWake, [&] { heard.push_back("wake"); });
        ScreenPower power;
        for (bool on : c.readings)
            power.heard(on, notifications);
        // Converted to strings because comparing `const char*` elements would compare addresses,
        // not text.
        EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.end()),
                  std::vector<std::string>(c.expected.begin(), c.expected.end()));
    }
}

} // namespace

} // namespace quillamore
