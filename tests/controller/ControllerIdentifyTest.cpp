/*
 * Checks when identify() puts the cards up and what takes them down again. FakeOverlays records
 * the calls, and each case pairs a change to the rig with the outcome expected from it. In the
 * first suite the change comes before identify(), in the second it comes while the cards are
 * showing. Some changes are announced by a notification and others are made silently, which tells
 * apart what the controller is told from what it has to read for itself.
 */
#include "ControllerRig.h"

#include "controller/DisplayOverlays.h"

namespace quillamore {

// Identifying the displays: the cards go up on the displays as they are at that moment, never while the
// session is away, and come down as soon as it goes away or the displays change.

using namespace rig;

namespace {

class FakeOverlays final : public DisplayOverlays {
public:
    struct Shown {
        QList<Display> displays;
        QMap<QString, QString> names;
    };
    // Keeps its own copies, so a test compares what was passed at the time of the call even if the
    // rig changes later.
    void show(const QList<Display>& displays, const QMap<QString, QString>& names) override {
        shown.append({displays, names});
    }
    void dismiss() override { ++dismissed; }

    QList<Shown> shown;
    int dismissed = 0;
};

struct IdentifyCase {
    const char* name;
    // after the start, before the user asks
    std::function<void(Rig&)> before;
    bool shows;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the bytes of the struct.
void PrintTo(const IdentifyCase& c, std::ostream* out) {
    *out << c.name;
}

class Identify : public testing::TestWithParam<IdentifyCase> {};

TEST_P(Identify, ShowsTheDisplaysOfNowWithTheUsersNames) {
    const IdentifyCase& c = GetParam();
    Rig r;
    FakeOverlays overlays;
    r.started().setOverlays(&overlays);
    r.c().renameDisplay(rightId, QStringLiteral("Projector"));
    // No time passes between this change and identify(), so a silent change can only be seen if
    // identify() reads the displays and the session itself.
    c.before(r);

    r.c().identify();

    if (!c.shows) {
        // With the overlays unset the fake is detached, so that case shows only that identify()
        // copes with a null pointer and no longer reaches the old object.
        EXPECT_TRUE(overlays.shown.isEmpty());
        return;
    }
    ASSERT_EQ(overlays.shown.size(), 1);
    EXPECT_EQ(overlays.shown.front().displays, r.displays());
    // Holds just the names the user gave: the left display has no entry. The map is not cut down
    // to the connected displays either, so the entry for the right one is expected even in the
    // case that unplugs it.
    EXPECT_EQ(overlays.shown.front().names, (QMap<QString, QString>{{rightId, QStringLiteral("Projector")}}));
}

// The last argument builds the test names, so each case name must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Controller, Identify,
    testing::Values(
        IdentifyCase{"twoDisplays", [](Rig&) {}, true},
        // plugged a moment ago: no tick has taken it in, the card must still go up on it
        IdentifyCase{"displayNotYetTakenIn", [](Rig& r) { r.plugThird(); }, true},
        IdentifyCase{"displayGoneNotYetTakenIn", [](Rig& r) { r.plugLeftOnly(); }, true},
        IdentifyCase{"locked", [](Rig& r) { emit r.notifications.screenIsLocked(); }, false},
        IdentifyCase{"asleep", [](Rig& r) { emit r.notifications.willSleep(); }, false},
        // the session went away a moment ago: no tick has suspended automation yet
        IdentifyCase{"sessionNotOnTheConsole", [](Rig& r) { r.session.setState(false, false); }, false},
        IdentifyCase{"sessionLocked", [](Rig& r) { r.session.setState(true, true); }, false},
        IdentifyCase{"noSessionAnswer", [](Rig& r) { r.session.setDictionary(std::nullopt); }, false},
        // a read that failed is not a desk without displays
        IdentifyCase{"screensUnreadable", [](Rig& r) { r.screens.setFailing(true); }, false},
        IdentifyCase{"overlaysUnset", [](Rig& r) { r.c().setOverlays(nullptr); }, false}),
    [](const testing::TestParamInfo<IdentifyCase>& tested) { return std::string(tested.param.name); });

TEST(Identify, ResumedSessionShowsAgain) {
    Rig r;
    FakeOverlays overlays;
    r.started().setOverlays(&overlays);
    emit r.notifications.screenIsLocked();
    r.c().identify();
    emit r.notifications.screenIsUnlocked();
    r.c().identify();
    // One record, not two: the request made while locked is dropped, not kept and carried out at
    // the unlock.
    ASSERT_EQ(overlays.shown.size(), 1);
    EXPECT_EQ(overlays.shown.front().displays, r.displays());
}

struct DismissCase {
    const char* name;
    std::function<void(Rig&)> event;
    bool dismisses;
};

void PrintTo(const DismissCase& c, std::ostream* out) {
    *out << c.name;
}

class DismissOverlays : public testing::TestWithParam<DismissCase> {};

// A dismissal has two outlets, the overlays' dismiss() and the callback, and both must agree with
// the case. The counters are not reset after identify(), so the cases that expect none also show
// that putting the cards up dismisses nothing. Several dismissals for one event are accepted.
TEST_P(DismissOverlays, WhenTheSessionGoesOrTheDisplaysChange) {
    const DismissCase& c = GetParam();
    Rig r;
    FakeOverlays overlays;
    int callbacks = 0;
    r.started().setOverlays(&overlays);
    r.c().setDismissOverlays([&callbacks] { ++callbacks; });
    r.c().identify();
    ASSERT_EQ(overlays.shown.size(), 1);

    c.event(r);

    EXPECT_EQ(overlays.dismissed > 0, c.dismisses) << overlays.dismissed << " dismissals";
    EXPECT_EQ(callbacks > 0, c.dismisses) << callbacks << " callbacks";
}

INSTANTIATE_TEST_SUITE_P(
    Controller, DismissOverlays,
    testing::Values(DismissCase{"locked", [](Rig& r) { emit r.notifications.screenIsLocked(); }, true},
                    DismissCase{"asleep", [](Rig& r) { emit r.notifications.willSleep(); }, true},
                    DismissCase{"screensAsleep", [](Rig& r) { emit r.notifications.screensDidSleep(); },
                                true},
                    DismissCase{"sessionSwitchedAway",
                                [](Rig& r) { emit r.notifications.sessionDidResignActive(); }, true},
                    DismissCase{"sessionSeenInactiveByTheTick",
                                [](Rig& r) {
                                    // No notification is sent, so the dismissal has to come from
                                    // the check that runs as time passes.
                                    r.session.setState(false, false);
                                    r.after(1);
                                },
                                true},
                    DismissCase{"unplugged",
                                [](Rig& r) {
                                    // The reverse of the tick cases: the change is announced and
                                    // no time passes, so the notification alone must take the
                                    // cards down.
                                    r.plugLeftOnly();
                                    emit r.notifications.screenParametersChanged();
                                },
                                true},
                    DismissCase{"pluggedSeenByTheTick",
                                [](Rig& r) {
                                    r.plugThird();
                                    r.after(1);
                                },
                                true},
                    // nothing moved: the cards stay their time
                    DismissCase{"sameDisplaysAnnounced",
                                [](Rig& r) { emit r.notifications.screenParametersChanged(); }, false},
                    DismissCase{"ticks", [](Rig& r) { r.after(2); }, false},
                    DismissCase{"unreadableScreens",
                                [](Rig& r) {
                                    // Leaves no new list to compare with, so the cards for the
                                    // last known displays stay up.
                                    r.screens.setFailing(true);
                                    r.after(1);
                                },
                                false}),
    [](const testing::TestParamInfo<DismissCase>& tested) { return std::string(tested.param.name); });

} // namespace

} // namespace quillamore
