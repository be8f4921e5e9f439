#include "platform/ScreenChanges.h"

#include "support/FakeScreens.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillamore {

namespace {

using namespace std::chrono_literals;

// What the notifications said, each report with its secondsAgo.
struct Heard {
    explicit Heard(Notifications& n) {
        QObject::connect(&n, &Notifications::screenParametersChanged,
                         [this](double ago) { changed.push_back(ago); });
        QObject::connect(&n, &Notifications::screensBlinked, [this](double ago) { blinked.push_back(ago); });
    }
    std::vector<double> changed;
    std::vector<double> blinked;
};

Screen screen(quint32 number, Rect frame, Rect visible) {
    return Screen{number, QStringLiteral("Display %1").arg(number), frame, visible};
}

const QList<Screen> two = {screen(1, {0, 0, 1440, 900}, {0, 0, 1440, 870}),
                           screen(2, {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080})};
const QList<Screen> one = {two.front()};
const QList<Screen> panelMoved = {screen(1, {0, 0, 1440, 900}, {0, 30, 1440, 870}), two.back()};

TEST(ScreenChanges, ABurstMakesOneReportOfWhatItLeftBehind) {
    enum class Report { none, changed, blinked };
    struct Case {
        const char* label;
        QList<Screen> after;
        bool monitorLeft;
        Report expected;
    };
    const std::vector<Case> cases = {
        {"a monitor unplugged", one, true, Report::changed},
        {"only a panel's strut moved", panelMoved, false, Report::changed},
        {"a monitor went and came back as it was", two, true, Report::blinked},
        {"events that changed nothing", two, false, Report::none},
    };
    const auto start = std::chrono::steady_clock::time_point{} + 100s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Notifications notifications;
        const Heard heard(notifications);
        FakeScreens screens;
        screens.setScreens(two);
        ScreenChanges changes(screens, notifications, 100ms, 100ms);
        changes.start();
        changes.eventAt(start);
        if (c.monitorLeft)
            changes.monitorLeft();
        // later events of the burst do not move its beginning
        changes.eventAt(start + 200ms);
        changes.settle(c.after, start + 500ms);

        EXPECT_EQ(heard.changed.size(), c.expected == Report::changed ? 1u : 0u);
        EXPECT_EQ(heard.blinked.size(), c.expected == Report::blinked ? 1u : 0u);
        const std::vector<double>& reported = c.expected == Report::blinked ? heard.blinked : heard.changed;
        if (c.expected != Report::none && !reported.empty()) {
            EXPECT_DOUBLE_EQ(reported.front(), 0.5);
        }
    }
}

TEST(ScreenChanges, TheNextBurstIsJudgedAgainstTheScreensLastReported) {
    Notifications notifications;
    const Heard heard(notifications);
    FakeScreens screens;
    screens.setScreens(two);
    ScreenChanges changes(screens, notifications, 100ms, 100ms);
    changes.start();
    const auto t = std::chrono::steady_clock::time_point{} + 10s;

    changes.eventAt(t);
    changes.monitorLeft();
    changes.settle(one, t + 1s);
    ASSERT_EQ(heard.changed.size(), 1u);

    // the monitor left in the burst before: this one, which brings it back, is a change, not a blink
    changes.eventAt(t + 5s);
    changes.settle(two, t + 5s);
    ASSERT_EQ(heard.changed.size(), 2u);
    EXPECT_TRUE(heard.blinked.empty());
    EXPECT_DOUBLE_EQ(heard.changed.back(), 0.0);

    // the same screens once more, with no burst begun: nothing to say
    changes.settle(two, t + 9s);
    EXPECT_EQ(heard.changed.size(), 2u);
}

TEST(ScreenChanges, ScreensNeverSeenBeforeAreAChange) {
    // the first read failed when watching began
    Notifications notifications;
    const Heard heard(notifications);
    FakeScreens screens;
    screens.setFailing(true);
    ScreenChanges changes(screens, notifications, 100ms, 100ms);
    changes.start();
    changes.settle(two, std::chrono::steady_clock::time_point{});
    EXPECT_EQ(heard.changed.size(), 1u);
}

TEST(ScreenChanges, AReadThatFailsReportsNothingAndKeepsTheBurst) {
    Notifications notifications;
    const Heard heard(notifications);
    FakeScreens screens;
    screens.setScreens(two);
    ScreenChanges changes(screens, notifications, 100ms, 100ms);
    changes.start();
    changes.eventCame();
    changes.monitorLeft();

    // the server did not answer: not "no screens", and the burst waits for the next read
    screens.setFailing(true);
    changes.compare();
    EXPECT_TRUE(heard.changed.empty());
    EXPECT_TRUE(heard.blinked.empty());

    screens.setFailing(false);
    changes.compare();
    EXPECT_TRUE(heard.changed.empty());
    ASSERT_EQ(heard.blinked.size(), 1u) << "the monitor that left in the burst was forgotten";
    EXPECT_GE(heard.blinked.front(), 0.0);
}

} // namespace

} // namespace quillamore
