#include "ControllerRig.h"

#include <string>
#include <vector>

namespace quillamore {

// The automatic half as sequences of system events, user moves and elapsed seconds, with what must hold
// between them. Two windows: Draft lives on the left monitor, Shell on the right.

using namespace rig;

namespace {

const Rect draftInitial{100, 100, 800, 600};
// The left monitor covers x 0 to 1920 and the right one starts there, so x 2000 puts Shell on the
// right.
const Rect shellInitial{2000, 100, 800, 600};
// where the user put them after launch: what a checkpoint must keep
const Rect draftHome{300, 200, 800, 600};
const Rect shellHome{2300, 250, 800, 600};
// where the window manager pushed them when the right monitor went away
const Rect draftShuffled{0, 0, 800, 600};
// Ends at 1100 + 800 = 1900, so the whole window now lies on the left monitor.
const Rect shellShuffled{1100, 100, 800, 600};
// the saved layout of the left monitor alone
const Rect draftSolo{20, 30, 900, 700};
// The solo frames differ in size as well as in place, so a restore that only moved the windows
// would fail the check.
const Rect shellSolo{950, 300, 900, 700};

struct World {
    Rig r;
    Element draft;
    Element shell;
    // The file's bytes as they were at the last markFile() step; fileUnchanged() compares against
    // them.
    QByteArray fileMark;

    // `follows`: the desk counts its changes, so the controller scans only after one.
    explicit World(bool follows = false) {
        if (follows)
            r.followChanges();
        draft = r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), draftInitial);
        shell = r.addWindow(termPid, QStringLiteral("term"), QStringLiteral("Shell"), shellInitial);
    }
    void place(const Rect& d, const Rect& s) {
        r.setFrame(draft, d);
        r.setFrame(shell, s);
    }
    QMap<QString, Rect> live() {
        return {{QStringLiteral("Draft"), r.frameOf(draft)}, {QStringLiteral("Shell"), r.frameOf(shell)}};
    }
};

QMap<QString, Rect> frames(const Rect& d, const Rect& s) {
    return {{QStringLiteral("Draft"), d}, {QStringLiteral("Shell"), s}};
}

// Steps are made while the test suite is being registered, long before a World exists. Their
// functions therefore take the World as an argument and may capture only plain values.
struct Step {
    std::string label;
    std::function<void(World&)> run;
};

// --- setup
Step automaticOff() {
    // Used as the first step, ahead of start(), so the setting is already there when the
    // controller starts.
    return {"automatic off", [](World& w) { w.r.defaults.setValue(QStringLiteral("automatic"), false); }};
}
Step untrusted() {
    return {"untrusted", [](World& w) { w.r.accessibility.setTrusted(false); }};
}
Step soloLayoutSaved() {
    return {"left-only layout on file", [](World& w) {
                // A second rig with only the left monitor, used to learn the display list and the
                // key of that setup. The World under test keeps both monitors plugged in.
                Rig probe;
                probe.plugLeftOnly();
                const QList<Display> left = probe.displays();
                Layout layout{w.r.clock.now(),
                              left,
                              {savedWindow("editor", "Draft", leftId, draftSolo),
                               savedWindow("term", "Shell", leftId, shellSolo)}};
                w.r.writeProfiles({{Display::key(left), Profile{QString(), layout, {}}}});
            }};
}
Step homeLayoutSaved() {
    return {"two-monitor layout on file", [](World& w) {
                Layout layout{w.r.clock.now(),
                              w.r.displays(),
                              {savedWindow("editor", "Draft", leftId, draftHome),
                               savedWindow("term", "Shell", rightId, shellHome)}};
                // Stored under the key of the displays connected at this moment, so this step
                // belongs before any unplug.
                w.r.writeProfiles({{w.r.key(), Profile{QString(), layout, {}}}});
            }};
}
Step start() {
    return {"start", [](World& w) { w.r.started(); }};
}
// Launched, the launch wait over, the user arranged the windows and a sample saw them.
Step working() {
    return {"working", [](World& w) {
                w.r.started();
                // Three seconds let the launch wait end with the windows still at their initial
                // places, and those are what the file holds. The next four seconds cover one
                // sample, which sees the home places. After this step the file therefore still
                // says initial while the checkpoint in memory says home.
                w.r.after(3);
                w.place(draftHome, shellHome);
                w.r.after(4);
            }};
}

// --- events
Step notify(const char* label, void (Notifications::*signal)()) {
    // Takes a pointer to the signal instead of a bound call, because the notifications object
    // belongs to a World that does not exist yet.
    return {label, [signal](World& w) { emit(w.r.notifications.*signal)(); }};
}
Step lock() {
    return notify("lock", &Notifications::screenIsLocked);
}
Step unlock() {
    return notify("unlock", &Notifications::screenIsUnlocked);
}
Step sleep() {
    return notify("sleep", &Notifications::willSleep);
}
Step wake() {
    return notify("wake", &Notifications::didWake);
}
Step sessionLocked(bool locked) {
    // Changes only what a read of the session returns and sends no signal, so the controller has
    // to find out on its own at a later tick.
    return {locked ? "session reads locked" : "session reads unlocked",
            [locked](World& w) { w.r.session.setState(locked, true); }};
}
Step unplug() {
    return {"unplug right", [](World& w) {
                // The screens change first and the signal follows, because the controller must
                // find the new list when it reacts.
                w.r.plugLeftOnly();
                emit w.r.notifications.screenParametersChanged();
            }};
}
Step replug() {
    return {"replug right", [](World& w) {
                w.r.plugBoth();
                emit w.r.notifications.screenParametersChanged();
            }};
}
// The right monitor went and came back within one gathered burst: the same displays as before.
Step blink() {
    return {"right monitor blinks", [](World& w) { emit w.r.notifications.screensBlinked(0.1); }};
}
Step plugThird() {
    return {"plug an unknown third", [](World& w) {
                w.r.plugThird();
                emit w.r.notifications.screenParametersChanged();
            }};
}
Step dockMoved() {
    return {"panel takes space on the left", [](World& w) {
                w.r.screens.clear();
                // Both monitors keep their ids and frames. Only the left one's visible area
                // changes, losing 40 pixels at the top: 1080 - 40 = 1040.
                w.r.screens.addScreen(1, leftId, QStringLiteral("Left"), Rect{0, 0, 1920, 1080},
                                      Rect{0, 40, 1920, 1040});
                w.r.screens.addScreen(2, rightId, QStringLiteral("Right"), Rect{1920, 0, 1920, 1080},
                                      Rect{1920, 0, 1920, 1080});
                emit w.r.notifications.screenParametersChanged();
            }};
}
Step shuffle() {
    // Moves the windows without sending any event, as a window manager would.
    return {"window manager shuffles", [](World& w) { w.place(draftShuffled, shellShuffled); }};
}
Step trust() {
    return {"access granted", [](World& w) { w.r.accessibility.setTrusted(true); }};
}
Step after(int seconds) {
    return {"after " + std::to_string(seconds) + " s", [seconds](World& w) { w.r.after(seconds); }};
}
Step stop() {
    return {"stop", [](World& w) { w.r.c().stop(); }};
}
Step markFile() {
    // Comparing bytes is stricter than comparing profiles: a rewrite with the same frames but a
    // different time in it would show as a change.
    return {"mark the file", [](World& w) { w.fileMark = w.r.fileBytes(); }};
}

// --- checks
Step windowsAt(const char* label, const Rect& d, const Rect& s) {
    // The frames are captured by value, so the step does not depend on the arguments it was made
    // from.
    return {std::string("windows ") + label, [d, s](World& w) { EXPECT_EQ(w.live(), frames(d, s)); }};
}
Step home() {
    return windowsAt("home", draftHome, shellHome);
}
Step shuffled() {
    return windowsAt("shuffled", draftShuffled, shellShuffled);
}
Step solo() {
    return windowsAt("solo", draftSolo, shellSolo);
}
Step savedTwoMonitor(const char* label, const Rect& d, const Rect& s) {
    return {std::string("two-monitor layout saved ") + label, [d, s](World& w) {
                // The key of a setup joins its display ids with a bar, here left before right.
                const QString key = leftId + QLatin1Char('|') + rightId;
                const Profiles stored = w.r.storedProfiles();
                // This ASSERT only leaves the step's own function; the loop that runs the steps
                // notices it and ends the test.
                ASSERT_TRUE(stored.contains(key));
                EXPECT_EQ(framesByTitle(stored.value(key).layout), frames(d, s));
                // What is on disk and what the controller holds in memory must agree, not just the
                // frames of this one setup.
                EXPECT_EQ(stored, w.r.c().profiles());
            }};
}
Step savedHome() {
    return savedTwoMonitor("home", draftHome, shellHome);
}
Step savedInitial() {
    return savedTwoMonitor("initial", draftInitial, shellInitial);
}
Step nothingSaved() {
    return {"nothing saved", [](World& w) {
                // Checks memory and file separately, since a profile kept in memory but not yet
                // written would also break the promise.
                EXPECT_TRUE(w.r.c().profiles().isEmpty());
                EXPECT_TRUE(w.r.fileBytes().isEmpty());
            }};
}
Step fileUnchanged() {
    return {"file unchanged", [](World& w) { EXPECT_EQ(w.r.fileBytes(), w.fileMark); }};
}
Step waiting(bool expected) {
    // Waiting means that an automatic restore is pending and has not started yet.
    return {expected ? "waiting" : "not waiting",
            [expected](World& w) { EXPECT_EQ(w.r.c().waiting(), expected); }};
}
Step suspended(bool expected) {
    return {expected ? "suspended" : "not suspended",
            [expected](World& w) { EXPECT_EQ(w.r.c().suspended(), expected); }};
}
Step displayCount(int expected) {
    return {"displays " + std::to_string(expected),
            [expected](World& w) { EXPECT_EQ(w.r.c().displays().size(), expected); }};
}

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

class Automation : public testing::TestWithParam<Sequence> {};

TEST_P(Automation, FollowsTheSequence) {
    World world;
    const std::vector<Step>& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        // Lives for one turn of the loop, so a failure names exactly the step it came from,
        // counted from 1.
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + steps[i].label);
        steps[i].run(world);
        // A fatal check inside a step returns only from that step. Without this test the remaining
        // steps would run on a World that is already wrong and bury the first failure.
        if (HasFatalFailure())
            return;
    }
}

// The profiles as the file holds them, with the windows' ids aside (each run gives its own).
struct SavedProfile {
    QString key;
    Date date;
    QMap<QString, Rect> frames;
};

QList<SavedProfile> savedProfiles(Rig& r) {
    QList<SavedProfile> saved;
    const Profiles stored = r.storedProfiles();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        saved.append({it.key(), it->layout.date, framesByTitle(it->layout)});
    return saved;
}

void expectSameProfiles(Rig& scanned, Rig& followed) {
    const QList<SavedProfile> expected = savedProfiles(scanned);
    const QList<SavedProfile> actual = savedProfiles(followed);
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].key, expected[i].key);
        // the same moment, whichever way the clock was moved to it
        EXPECT_NEAR(actual[i].date.seconds, expected[i].date.seconds, 1e-6) << actual[i].key.toStdString();
        EXPECT_EQ(actual[i].frames, expected[i].frames) << actual[i].key.toStdString();
    }
}

// A desk that tells when nothing changed is scanned only after a change, and the same sequence saves the
// same layouts at the same moments as on a desk scanned at every sample.
TEST_P(Automation, SavesTheSameWhenOnlyChangesAreScanned) {
    World scanned;
    World followed(true);
    const std::vector<Step>& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + steps[i].label);
        steps[i].run(scanned);
        steps[i].run(followed);
        if (HasFatalFailure())
            return;
        expectSameProfiles(scanned.r, followed.r);
        if (HasFatalFailure())
            return;
    }
    const Element editor = scanned.r.accessibility.applicationElement(editorPid);
    EXPECT_LE(followed.r.accessibility.reads(editor, ax::windows),
              scanned.r.accessibility.reads(editor, ax::windows));
}

INSTANTIATE_TEST_SUITE_P(
    Controller, Automation,
    testing::Values(
        Sequence{"lockThenUnlockRestoresThreeSecondsLater",
                 {working(), lock(), suspended(true), waiting(false), savedHome(), shuffle(), after(5),
                  shuffled(), unlock(), suspended(false), waiting(true), after(2), shuffled(), after(1),
                  home(), waiting(false)}},
        Sequence{"lockSleepWakeUnlockCheckpointsOnceAtTheLock",
                 {working(), lock(), savedHome(), markFile(), shuffle(), sleep(), after(3), wake(),
                  suspended(true), after(5), shuffled(), fileUnchanged(), unlock(), after(3), home(),
                  savedHome()}},
        Sequence{"unlockWhileTheSessionStillReadsLockedWaitsForTheTick",
                 {working(), lock(), sessionLocked(true), after(2), shuffle(), unlock(), suspended(true),
                  after(3), shuffled(), sessionLocked(false), after(1), suspended(false), waiting(true),
                  after(2), shuffled(), after(1), home()}},
        Sequence{"wakeWithoutSleepChangesNothing",
                 {working(), markFile(), wake(), suspended(false), waiting(false), after(6), fileUnchanged(),
                  savedInitial(), home()}},
        Sequence{"unplugWaitsTheReconnectWindowThenRestoresTheRemainingSetup",
                 {soloLayoutSaved(), working(), unplug(), savedHome(), waiting(true), shuffle(), after(24),
                  waiting(true), shuffled(), after(1), waiting(false), solo(), savedHome()}},
        Sequence{"unplugWithNothingSavedForTheRemainingSetupRestoresNothing",
                 {working(), unplug(), savedHome(), shuffle(), after(25), waiting(false), shuffled()}},
        Sequence{"replugWithinTheWindowRestoresThreeSecondsAfterTheLastChange",
                 {working(), unplug(), shuffle(), after(10), replug(), waiting(true), after(2), shuffled(),
                  after(1), home(), waiting(false), savedHome()}},
        Sequence{"flappingMonitorRestoresTheSpreadLayoutNotTheShuffle",
                 // the window manager moved the windows before the display change reached us, and a
                 // sample saw them all on the left
                 {working(), shuffle(), after(4), unplug(), replug(), savedHome(), after(2), shuffled(),
                  after(1), home(), after(12), savedHome()}},
        Sequence{"aBlinkRestoresTheLayoutFromBeforeItAfterTheSettleDelay",
                 // the window manager moved the windows off the monitor while it was away
                 {working(), shuffle(), blink(), savedHome(), waiting(true), displayCount(2), after(2),
                  shuffled(), after(1), home(), waiting(false)}},
        Sequence{"aBlinkWhileLockedChangesNothingUntilTheUnlock",
                 {working(), lock(), shuffle(), blink(), waiting(false), after(5), shuffled(), unlock(),
                  after(3), home()}},
        Sequence{"unexpectedMonitorEndsTheWaitAfterTheSettleDelay",
                 {working(), plugThird(), waiting(true), after(2), waiting(true), after(1), waiting(false),
                  displayCount(3), savedHome()}},
        Sequence{"usableAreaChangeCountsAsADisplayChange",
                 {working(), dockMoved(), savedHome(), waiting(true), after(3), waiting(false)}},
        Sequence{"automaticOffFollowsDisplaysAndSuspensionButKeepsNothing",
                 {automaticOff(),  start(),        waiting(false),   after(5),       lock(),
                  suspended(true), unlock(),       suspended(false), waiting(false), unplug(),
                  displayCount(1), waiting(false), shuffle(),        replug(),       displayCount(2),
                  waiting(false),  after(30),      shuffled(),       stop(),         nothingSaved()}},
        Sequence{"quietMinutesThenLockSavesTheLatestSample",
                 {working(), after(30), shuffle(), after(30), lock(),
                  savedTwoMonitor("shuffled", draftShuffled, shellShuffled)}},
        Sequence{"stopWhileMonitoringSavesTheCheckpoint", {working(), savedInitial(), stop(), savedHome()}},
        Sequence{"stopWhileSuspendedSavesNothing",
                 {working(), lock(), markFile(), shuffle(), stop(), fileUnchanged(), savedHome()}},
        Sequence{"launchRestoresTheSavedLayoutAfterTheSettleDelay",
                 {homeLayoutSaved(), start(), waiting(true), after(2),
                  windowsAt("initial", draftInitial, shellInitial), after(1), home(), waiting(false)}},
        Sequence{"windowManagerRestartPutsBackWhereTheWindowsWereWhenItLeft",
                 {working(), untrusted(), after(1), savedHome(), shuffle(), after(1), trust(), after(1),
                  waiting(true), after(2), shuffled(), after(1), home()}},
        Sequence{"accessGrantedLaterArmsTheWait",
                 {homeLayoutSaved(), untrusted(), start(), after(10),
                  windowsAt("initial", draftInitial, shellInitial), trust(), after(3),
                  windowsAt("initial", draftInitial, shellInitial), after(1), home()}}),
    [](const auto& param) { return std::string(param.param.name); });

// A platform read that failed or timed out, switched on and off.
struct ReadFailure {
    const char* name;
    // Called with true to start the failure and with false to end it, so a new entry must undo
    // everything it did.
    std::function<void(World&, bool)> set;
};

void PrintTo(const ReadFailure& failure, std::ostream* out) {
    *out << failure.name;
}

const QString bothKey = leftId + QLatin1Char('|') + rightId;

QMap<QString, QUuid> savedIds(Rig& r) {
    QMap<QString, QUuid> ids;
    // Titles serve as keys because the two windows have different ones. For a setup that is not
    // stored, value() gives an empty profile and the result is an empty map.
    for (const SavedWindow& window : r.storedProfiles().value(bothKey).layout.windows)
        ids.insert(window.title, window.id);
    return ids;
}

class ReadFailures : public testing::TestWithParam<ReadFailure> {};

// A busy or stalled X server answers late: that is no news. Access, displays, samples and window ids stay
// as they were, the windows stay where the user put them, and nothing is restored when reads come back.
TEST_P(ReadFailures, AreNotAnswers) {
    World w;
    w.r.started();
    w.r.after(3);
    const QMap<QString, QUuid> ids = savedIds(w.r);
    // Guards the comparison at the end: two empty maps would be equal and prove nothing.
    ASSERT_EQ(ids.size(), 2);
    w.place(draftHome, shellHome);
    w.r.after(4);

    GetParam().set(w, true);
    // The signal makes the controller look at the displays while the reads fail. Taking a failed
    // read for a missing monitor would show up below as a wait or as a smaller display count.
    emit w.r.notifications.screenParametersChanged();
    // Nine seconds hold two sample intervals of four seconds, so sampling also has to cope with
    // the failure, not only the reaction to the signal.
    w.r.after(9);
    EXPECT_TRUE(w.r.c().trusted());
    EXPECT_EQ(w.r.c().displays().size(), 2);
    EXPECT_FALSE(w.r.c().waiting());
    EXPECT_FALSE(w.r.c().suspended());
    EXPECT_EQ(w.live(), frames(draftHome, shellHome));

    GetParam().set(w, false);
    emit w.r.notifications.screenParametersChanged();
    // Longer than the three-second settling time, so a restore wrongly armed by the recovery would
    // have run by now.
    w.r.after(9);
    EXPECT_FALSE(w.r.c().waiting());
    EXPECT_EQ(w.live(), frames(draftHome, shellHome));
    // Until this point the file still holds the places from launch. The stop writes the
    // checkpoint, which must be the user's arrangement from before the failure.
    w.r.c().stop();
    EXPECT_EQ(framesByTitle(w.r.storedProfiles().value(bothKey).layout), frames(draftHome, shellHome));
    // The same ids show that the windows were recognised throughout. Had one been dropped and
    // found again as new, its id would differ.
    EXPECT_EQ(savedIds(w.r), ids);
}

// Saving while a read fails keeps every window: one that did not answer keeps its last known place.
TEST_P(ReadFailures, KeepEveryWindowInTheCheckpoint) {
    World w;
    w.r.started();
    w.r.after(3);
    const QMap<QString, QUuid> ids = savedIds(w.r);
    w.place(draftHome, shellHome);
    w.r.after(4);

    GetParam().set(w, true);
    w.r.after(9);
    // The failure is still switched on when the lock forces a save, so the controller has to fall
    // back on what earlier samples saw.
    emit w.r.notifications.screenIsLocked();
    EXPECT_EQ(framesByTitle(w.r.storedProfiles().value(bothKey).layout), frames(draftHome, shellHome));
    EXPECT_EQ(savedIds(w.r), ids);
}

INSTANTIATE_TEST_SUITE_P(
    Controller, ReadFailures,
    testing::Values(ReadFailure{"trustUnknown",
                                [](World& w, bool on) {
                                    // Unknown is a third state beside trusted and untrusted.
                                    // Ending the failure sets trusted again, which is what the
                                    // World started with.
                                    if (on)
                                        w.r.accessibility.setTrustUnknown();
                                    else
                                        w.r.accessibility.setTrusted(true);
                                }},
                    ReadFailure{"screens", [](World& w, bool on) { w.r.screens.setFailing(on); }},
                    ReadFailure{"clientList",
                                [](World& w, bool on) { w.r.workspace.setApplicationsFailing(on); }},
                    ReadFailure{"oneWindowTimesOut",
                                [](World& w, bool on) {
                                    // Only Shell's position fails, while Draft goes on answering.
                                    // The checkpoint must then combine a fresh place with a
                                    // remembered one.
                                    if (on)
                                        w.r.accessibility.setReply(w.shell, ax::position,
                                                                   ax::Reply{ax::Error::cannotComplete, {}});
                                    else
                                        w.r.accessibility.clearReply(w.shell, ax::position);
                                }},
                    ReadFailure{"everything",
                                [](World& w, bool on) {
                                    if (on)
                                        w.r.accessibility.setTrustUnknown();
                                    else
                                        w.r.accessibility.setTrusted(true);
                                    // Together with the unknown access this fails the screen list
                                    // and the application list at once, so no read is left to hint
                                    // that the others are wrong.
                                    w.r.screens.setFailing(on);
                                    w.r.workspace.setApplicationsFailing(on);
                                }}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace

} // namespace quillamore

namespace quillamore {

namespace {

// The alarm puts the automatic step at the moment it is due, not at the next whole-second tick.
TEST(AutomationTiming, RestoreStartsWhenTheDisplaysHaveSettled) {
    World w;
    w.r.started();
    w.r.after(3);
    w.place(draftHome, shellHome);
    w.r.after(4);
    emit w.r.notifications.screenIsLocked();
    // Moved after the lock has saved the home places, so these frames must not replace them.
    w.place(draftShuffled, shellShuffled);
    w.r.clock.advance(0.4); // between two ticks
    emit w.r.notifications.screenIsUnlocked();
    // The deadline counts from the unlock itself, 0.4 seconds past a tick. Rounded to ticks, the
    // restore would start up to a second late.
    const Date settled = w.r.clock.now().adding(Controller::settleDelay);
    ASSERT_EQ(w.r.c().alarmDue(), std::optional<Date>(settled));

    // Stops a hundredth of a second short of the deadline, where the windows must not have moved
    // yet. The last 0.01 then brings the clock to the due time, and the test calls alarm() itself.
    w.r.clock.advance(Controller::settleDelay - 0.01);
    EXPECT_EQ(w.live(), frames(draftShuffled, shellShuffled));
    w.r.clock.advance(0.01);
    w.r.c().alarm();
    w.r.settle();
    EXPECT_EQ(w.live(), frames(draftHome, shellHome));
    EXPECT_FALSE(w.r.c().waiting());
}

// The platform gathers a burst of monitor and panel events before it reports them; the displays have
// been settling since the first one.
TEST(AutomationTiming, SettlingCountsFromWhenTheChangeBegan) {
    World w;
    w.r.started();
    w.r.after(3);
    w.place(draftHome, shellHome);
    w.r.after(4);
    w.r.plugLeftOnly();
    // The argument says how many seconds ago the change began, so a quarter of a second of
    // settling has already passed when the signal arrives.
    emit w.r.notifications.screenParametersChanged(0.25);
    w.r.after(2);
    w.r.plugBoth();
    emit w.r.notifications.screenParametersChanged(0.25);
    w.place(draftShuffled, shellShuffled);
    // With a settling time of three seconds and 0.25 already gone, the alarm is due 2.75 seconds
    // from now. It counts from the replug, the later of the two changes, and not from the unplug
    // two seconds earlier.
    ASSERT_EQ(w.r.c().alarmDue(),
              std::optional<Date>(w.r.clock.now().adding(Controller::settleDelay - 0.25)));

    w.r.clock.advance(Controller::settleDelay - 0.25);
    w.r.c().alarm();
    w.r.settle();
    EXPECT_EQ(w.live(), frames(draftHome, shellHome));
}

// A coarse timer's ticks come a little early or late; a sample still follows the last one by 4 seconds.
TEST(AutomationTiming, SamplesEveryFourSecondsWhateverTheTicks) {
    World w;
    w.r.started();
    w.r.after(5);
    const Element editor = w.r.accessibility.applicationElement(editorPid);
    // Each sample reads the editor's window list, so the growth of this counter gives the number
    // of samples taken.
    const int before = w.r.accessibility.reads(editor, ax::windows);
    // ticks a hundredth early, as a coarse timer may deliver them
    const Date end = w.r.clock.now().adding(60);
    while (w.r.clock.now() < end) {
        // The last step is shortened to land exactly on the end. Steps of 0.99 would otherwise run
        // past 60 seconds and could let in another sample.
        const Date next = std::min(end, w.r.clock.now().adding(0.99));
        // Alarms that fall between two ticks run first. They may already have moved the clock, so
        // the next line advances only by what is left of the step.
        w.r.runAlarmsUntil(next);
        w.r.clock.advance(next.since(w.r.clock.now()));
        w.r.c().tick();
        w.r.settle();
    }
    // 60 / 4 = 15. Had the samples waited for ticks, each would have come at the fifth tick, after
    // 5 x 0.99 = 4.95 seconds, and only 12 would fit.
    EXPECT_EQ(w.r.accessibility.reads(editor, ax::windows) - before, 15);
    ASSERT_TRUE(w.r.c().alarmDue().has_value());
    // The next sample is already planned and lies no further away than one interval.
    EXPECT_LE(w.r.c().alarmDue()->since(w.r.clock.now()), Controller::sampleInterval);
}

// Nothing changed: no scan, no alarm to wake for, and the samples still count as taken every 4 seconds.
TEST(AutomationTiming, NothingChangedNoScan) {
    World w(true);
    w.r.started();
    w.r.after(3);
    w.place(draftHome, shellHome);
    w.r.after(4);
    const Element editor = w.r.accessibility.applicationElement(editorPid);
    const int before = w.r.accessibility.reads(editor, ax::windows);
    EXPECT_FALSE(w.r.c().alarmDue().has_value());

    w.r.after(60);
    EXPECT_EQ(w.r.accessibility.reads(editor, ax::windows), before);
    EXPECT_FALSE(w.r.c().alarmDue().has_value());

    // the last of the samples that stood is the checkpoint: taken at its moment, not at the last scan
    const Date lastScan = w.r.storedProfiles().value(bothKey).layout.date;
    w.r.clock.advance(2.5);
    emit w.r.notifications.screenIsLocked();
    const Layout saved = w.r.storedProfiles().value(bothKey).layout;
    EXPECT_EQ(framesByTitle(saved), frames(draftHome, shellHome));
    EXPECT_GT(saved.date.since(lastScan), 56.0);
    EXPECT_EQ(w.r.accessibility.reads(editor, ax::windows), before);
}

// A change ends the stretch: the next sample due scans again, and one scan is enough while nothing else
// changes.
TEST(AutomationTiming, AChangeIsScannedAtTheNextSample) {
    World w(true);
    w.r.started();
    w.r.after(7);
    w.r.after(9);
    const Element editor = w.r.accessibility.applicationElement(editorPid);
    const int before = w.r.accessibility.reads(editor, ax::windows);
    w.place(draftHome, shellHome);
    ASSERT_TRUE(w.r.c().alarmDue().has_value());
    EXPECT_LE(w.r.c().alarmDue()->since(w.r.clock.now()), Controller::sampleInterval);
    w.r.after(20);
    EXPECT_EQ(w.r.accessibility.reads(editor, ax::windows), before + 1);
    emit w.r.notifications.screenIsLocked();
    EXPECT_EQ(framesByTitle(w.r.storedProfiles().value(bothKey).layout), frames(draftHome, shellHome));
}

// A platform that announces its changes is not polled: the tick's timer runs only while a read went
// unanswered or a step could not be taken when it was due.
TEST(AutomationTiming, TicksOnlyWhileSomethingIsUnanswered) {
    World w(true);
    w.r.make();
    w.r.c().setAnnouncedChanges(true);
    w.r.c().start();
    w.r.settle();
    EXPECT_FALSE(w.r.c().ticksEverySecond());

    w.r.accessibility.setTrustUnknown();
    emit w.r.notifications.accessMayHaveChanged();
    EXPECT_TRUE(w.r.c().ticksEverySecond());
    w.r.accessibility.setTrusted(true);
    w.r.after(1);
    EXPECT_FALSE(w.r.c().ticksEverySecond());

    w.r.screens.setFailing(true);
    emit w.r.notifications.screenParametersChanged();
    EXPECT_TRUE(w.r.c().ticksEverySecond());
    w.r.screens.setFailing(false);
    w.r.after(1);
    EXPECT_FALSE(w.r.c().ticksEverySecond());

    // switched on again, the first sample is due at once and waits for the next tick
    w.r.c().setAutomatic(false);
    w.r.c().setAutomatic(true);
    EXPECT_TRUE(w.r.c().ticksEverySecond());
    w.r.after(1);
    EXPECT_FALSE(w.r.c().ticksEverySecond());

    // a platform that does not announce is asked every second
    Rig polled;
    polled.started();
    EXPECT_TRUE(polled.c().ticksEverySecond());
}

TEST(AutomationTiming, NoAlarmWhileNothingCanHappen) {
    World w;
    w.r.started();
    w.r.after(4);
    // With nothing to restore, the alarm is there for the next sample.
    EXPECT_TRUE(w.r.c().alarmDue().has_value());
    emit w.r.notifications.screenIsLocked();
    // While the screen is locked there is neither a sample nor a restore to plan, so there must be
    // no alarm to wake the program for nothing.
    EXPECT_FALSE(w.r.c().alarmDue().has_value());
    emit w.r.notifications.screenIsUnlocked();
    EXPECT_TRUE(w.r.c().alarmDue().has_value());
    w.r.c().setAutomatic(false);
    // Switching the automatic part off also drops the wait that the unlock has just started.
    EXPECT_FALSE(w.r.c().alarmDue().has_value());
    w.r.c().setAutomatic(true);
    // Switching it back on is given one second before the alarm is expected again, so the test
    // does not demand it straight after the call.
    w.r.after(1);
    EXPECT_TRUE(w.r.c().alarmDue().has_value());
    w.r.c().stop();
    EXPECT_FALSE(w.r.c().alarmDue().has_value());
}

} // namespace

} // namespace quillamore
