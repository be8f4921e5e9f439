/*
 * Drives a Controller through window captures and placement runs on the fake services of Rig, and
 * checks what it publishes: the message, the stored profiles and the undo layout. A test first
 * puts saved layouts and fake windows in place, then calls started(), then lets time pass with
 * after() or calls capture() and apply() itself. With the manual worker a job waits in the queue
 * until settle() drains it and delivers its result. The gap between queueing and settle() is where
 * tests change displays, lock the session or start a competing job, to see whether the pending
 * result is kept or dropped.
 */
#include "ControllerRig.h"

namespace quillamore {

// Captures and placement runs: what a result may publish, and when it is dropped.

using namespace rig;

namespace {

// The monitors meet at x = 1920, so Draft and Inbox belong on the left one, and Shell (2300) and
// Notes (2500) on the right one. Each frame fits whole on its monitor; Notes, for example, ends at
// x = 3200 and y = 1000.
const Rect draftHome{300, 200, 800, 600};
const Rect shellHome{2300, 250, 800, 600};
const Rect mailHome{500, 500, 700, 400};
const Rect notesHome{2500, 600, 700, 400};

// Has to equal the key the controller derives from the connected displays, left before right, or a
// profile written under it would not be found.
QString twoKey() {
    return leftId + QLatin1Char('|') + rightId;
}

// A profile for both monitors on file, before the controller loads it.
void saveLayout(Rig& r, const QList<SavedWindow>& windows, const QString& name = QString()) {
    // The layout records the displays plugged in at this moment, so call this while the rig still
    // has the monitors the profile is meant for.
    r.writeProfiles({{twoKey(), Profile{name, Layout{r.clock.now(), r.displays(), windows}, {}}}});
}

// --- captures

struct CountCase {
    // Serves both as the number of windows opened and as the count expected on file.
    int windows;
    const char* message;
};

class CheckpointMessage : public testing::TestWithParam<CountCase> {};

TEST_P(CheckpointMessage, CountsTheSavedWindows) {
    Rig r;
    // The stored window already has the frame that Window 0 is opened with, so the launch restore
    // has nothing to move. With three windows open, the checkpoint must replace this one-window
    // layout.
    saveLayout(r, {savedWindow("editor", "Window 0", leftId, Rect{40, 40, 300, 200})},
               QStringLiteral("Desk"));
    for (int i = 0; i < GetParam().windows; ++i)
        r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Window %1").arg(i),
                    Rect{40.0 + 50 * i, 40, 300, 200});
    Controller& controller = r.started();
    // Lets the launch restore finish first, because a capture is ignored while a placement acts.
    r.after(3);
    controller.capture(CapturePurpose::checkpoint());
    // The job is still queued here, so acting() reports the request and not its result.
    EXPECT_TRUE(controller.acting());
    r.settle();
    EXPECT_FALSE(controller.acting());
    EXPECT_EQ(controller.message(), QString::fromUtf8(GetParam().message));
    // Read back from the file, which shows that the checkpoint was written and not just held in
    // memory.
    EXPECT_EQ(r.storedProfiles().value(twoKey()).layout.windows.size(), GetParam().windows);
}

INSTANTIATE_TEST_SUITE_P(Controller, CheckpointMessage,
                         testing::Values(CountCase{3, "Saved 3 windows for Desk."},
                                         CountCase{1, "Saved 1 window for Desk."}));

TEST(ControllerCapture, UnreadableApplicationsKeepTheirLastKnownWindows) {
    Rig r;
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), draftHome);
    r.addWindow(termPid, QStringLiteral("term"), QStringLiteral("Shell"), shellHome);
    Controller& controller = r.started();
    r.after(7); // a sample saw both
    // From here on reading this application's windows fails, although the window itself is still
    // open.
    r.accessibility.setReply(r.accessibility.applicationElement(termPid), ax::windows,
                             ax::Reply{ax::Error::cannotComplete, {}});

    controller.capture(CapturePurpose::checkpoint());
    r.settle();
    const Layout saved = controller.profiles().value(twoKey()).layout;
    ASSERT_EQ(saved.windows.size(), 2);
    EXPECT_EQ(saved.windows[0].title, QStringLiteral("Draft")); // scanned first
    EXPECT_EQ(saved.windows[1].title, QStringLiteral("Shell")); // then carried over
    EXPECT_EQ(saved.windows[1].frame, shellHome);
    EXPECT_EQ(controller.message(), QStringLiteral("Saved 2 windows for 2-display setup."));

    // a pin keeps only what was read
    std::optional<QUuid> pinned;
    // The callback receives the id of the new pin, compared below with the one stored in the
    // profile.
    controller.capture(CapturePurpose::newPin(QStringLiteral("Work")), [&](const QUuid& id) { pinned = id; });
    r.settle();
    ASSERT_TRUE(pinned);
    const Profile profile = controller.profiles().value(twoKey());
    ASSERT_EQ(profile.pins.size(), 1);
    EXPECT_EQ(profile.pins[0].id, *pinned);
    // Shell is missing here although the checkpoint above kept it: carrying over the last known
    // windows applies to the checkpoint and not to the pin.
    EXPECT_EQ(framesByTitle(profile.pins[0].layout),
              (QMap<QString, Rect>{{QStringLiteral("Draft"), draftHome}}));
}

struct DropCase {
    const char* name;
    // Runs after the capture is queued and before the worker is drained.
    std::function<void(Rig&)> duringScan;
};

// Lets a failing case print its name, since gtest has no readable form for the std::function
// member.
void PrintTo(const DropCase& c, std::ostream* out) {
    *out << c.name;
}

class DroppedCapture : public testing::TestWithParam<DropCase> {};

TEST_P(DroppedCapture, LeavesNoTrace) {
    Rig r;
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), draftHome);
    Controller& controller = r.started();
    controller.capture(CapturePurpose::checkpoint());
    // Makes sure the capture is really waiting, otherwise the change below would not fall inside
    // it.
    ASSERT_EQ(r.worker.pending(), 1);
    GetParam().duringScan(r);
    r.settle();
    EXPECT_TRUE(controller.message().isEmpty()) << controller.message().toStdString();
    EXPECT_FALSE(controller.acting());
    // No profile was saved beforehand, so empty bytes mean that nothing has created the file.
    EXPECT_TRUE(r.fileBytes().isEmpty());
}

// The first and third cases change the state without any notice, so the drop cannot depend on a
// signal. The fourth sends just the notice and leaves the session state as it was.
INSTANTIATE_TEST_SUITE_P(
    Controller, DroppedCapture,
    testing::Values(DropCase{"displayPluggedUnnoticed", [](Rig& r) { r.plugThird(); }},
                    DropCase{"displayPluggedAndNoticed",
                             [](Rig& r) {
                                 // The screens change before the signal, so a handler that reads
                                 // them sees three displays.
                                 r.plugThird();
                                 emit r.notifications.screenParametersChanged();
                             }},
                    DropCase{"sessionLocked", [](Rig& r) { r.session.setState(true, true); }},
                    DropCase{"screenLockNotice", [](Rig& r) { emit r.notifications.screenIsLocked(); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ControllerCapture, CheckpointStopsARunningSampleAndReplacesIt) {
    Rig r;
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), draftHome);
    Controller& controller = r.started();
    r.after(3);
    // Moved by hand because after() would also settle the sample, leaving nothing to interrupt.
    r.clock.advance(4);
    controller.tick(); // a sample starts and holds the token
    ASSERT_EQ(r.worker.pending(), 1);
    controller.capture(CapturePurpose::checkpoint());
    // The stopped sample stays in the queue beside the checkpoint; its job still runs but must not
    // affect the outcome.
    EXPECT_EQ(r.worker.pending(), 2);
    r.settle();
    EXPECT_EQ(controller.message(), QStringLiteral("Saved 1 window for 2-display setup."));
}

TEST(ControllerCapture, FirstSampleCreatesTheProfileAndLaterOnesDoNotWrite) {
    Rig r;
    const Element draft =
        r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), draftHome);
    Controller& controller = r.started();
    r.after(3);
    ASSERT_TRUE(controller.profiles().contains(twoKey()));
    EXPECT_TRUE(controller.profiles().value(twoKey()).name.isEmpty());
    EXPECT_TRUE(controller.message().isEmpty());
    const QByteArray written = r.fileBytes();
    // Gives later samples something different to see, so a write by one of them would change the
    // bytes compared below.
    r.setFrame(draft, Rect{10, 10, 500, 500});
    r.after(12);
    EXPECT_EQ(r.fileBytes(), written);
}

TEST(ControllerCapture, NothingToSave) {
    Rig r;
    Controller& controller = r.started();
    r.after(8); // samples find nothing and say nothing
    EXPECT_TRUE(controller.message().isEmpty());
    // Unlike a sample, a requested checkpoint has to tell the user that it found no windows.
    controller.capture(CapturePurpose::checkpoint());
    r.settle();
    EXPECT_EQ(controller.message(), QStringLiteral("No available standard windows to save."));
    EXPECT_TRUE(controller.profiles().isEmpty());
}

TEST(ControllerCapture, RefusedPinRecordsNothingAndCallsNothing) {
    Rig r;
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), draftHome);
    Controller& controller = r.started();
    int calls = 0;
    // A name of nothing but whitespace counts as empty. A window is open, so the refusal comes
    // from the name and not from a lack of windows.
    controller.capture(CapturePurpose::newPin(QStringLiteral(" \n ")), [&](const QUuid&) { ++calls; });
    r.settle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(controller.message(), QStringLiteral("Enter a layout name."));
    EXPECT_TRUE(controller.profiles().isEmpty());
}

TEST(ControllerCapture, IgnoredWhileAPlacementActs) {
    Rig r;
    saveLayout(r, {savedWindow("editor", "Draft", leftId, draftHome)});
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{0, 0, 400, 300});
    Controller& controller = r.started();
    // No time has passed since the start, so this placement is the one job in the queue.
    controller.apply(controller.current()->layout, false, false);
    ASSERT_TRUE(controller.acting());
    controller.capture(CapturePurpose::checkpoint());
    // Still the placement's job alone: the capture was turned away at once and not queued for
    // later.
    EXPECT_EQ(r.worker.pending(), 1);
    r.settle();
    EXPECT_EQ(controller.message(), QStringLiteral("1 window in place."));
}

// --- placement runs

struct FourWindows {
    Rig r;
    Element draft, shell, mail, notes;
    // All four windows open at the left monitor's corner, away from their saved frames, so each
    // needs a move and two must change monitor. The controller is not started yet, which lets a
    // test set how windows respond first.
    FourWindows() {
        saveLayout(r, {savedWindow("editor", "Draft", leftId, draftHome),
                       savedWindow("term", "Shell", rightId, shellHome),
                       savedWindow("mail", "Inbox", leftId, mailHome),
                       savedWindow("notes", "Notes", rightId, notesHome)});
        draft =
            r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{0, 0, 400, 300});
        shell = r.addWindow(termPid, QStringLiteral("term"), QStringLiteral("Shell"), Rect{0, 0, 400, 300});
        mail = r.addWindow(mailPid, QStringLiteral("mail"), QStringLiteral("Inbox"), Rect{0, 0, 400, 300});
        notes = r.addWindow(304, QStringLiteral("notes"), QStringLiteral("Notes"), Rect{0, 0, 400, 300});
    }
};

TEST(ControllerPlacement, AutomaticRestoreRetriesOnceAndMerges) {
    FourWindows w;
    w.r.accessibility.setMoves(w.notes, FakeAccessibility::Moves::refuse);
    // The first attempt leaves Notes behind; it accepts moves from the pause on, so the second
    // attempt can finish the job.
    w.r.clock.onNextSleep([&] { w.r.accessibility.setMoves(w.notes, FakeAccessibility::Moves::apply); });
    Controller& controller = w.r.started();
    w.r.after(3);
    EXPECT_EQ(controller.message(), QStringLiteral("4 windows in place."));
    EXPECT_EQ(w.r.frameOf(w.notes), notesHome);
    // Exactly one delay was slept, hence one retry.
    EXPECT_DOUBLE_EQ(w.r.clock.slept(), Controller::retryDelay);
    ASSERT_TRUE(controller.undoLayout());
    // The undo layout joins both attempts: the windows moved at first and Notes, moved on the
    // retry.
    EXPECT_EQ(controller.undoLayout()->windows.size(), 4);
}

TEST(ControllerPlacement, CancelDuringTheRetryPausePublishesNothing) {
    FourWindows w;
    w.r.accessibility.setMoves(w.notes, FakeAccessibility::Moves::refuse);
    // Stays at -1 unless the hook runs, which the assertion below uses to prove that the pause was
    // reached.
    qsizetype setsAtPause = -1;
    w.r.clock.onNextSleep([&] {
        setsAtPause = w.r.accessibility.sets().size();
        emit w.r.notifications.screenIsLocked();
    });
    Controller& controller = w.r.started();
    w.r.after(3);
    ASSERT_GE(setsAtPause, 0);
    EXPECT_EQ(w.r.accessibility.sets().size(), setsAtPause); // no retry
    // The clock adds a whole sleep before it runs the hook, so a smaller total means the pause is
    // slept in slices and ends early once cancelled.
    EXPECT_LT(w.r.clock.slept(), Controller::retryDelay);
    EXPECT_TRUE(controller.message().isEmpty());
    EXPECT_FALSE(controller.undoLayout());
    EXPECT_FALSE(controller.acting());
}

TEST(ControllerPlacement, ManualApplyDoesNotRetry) {
    FourWindows w;
    w.r.accessibility.setMoves(w.notes, FakeAccessibility::Moves::refuse);
    Controller& controller = w.r.started();
    // Applied before any time passes, so the automatic restore and its retry pause do not come
    // into play.
    controller.apply(controller.current()->layout, false, false);
    w.r.settle();
    EXPECT_EQ(w.r.clock.slept(), 0);
    EXPECT_EQ(controller.message(),
              QStringLiteral("3 of 4 in place. Other windows were unavailable or resisted moving."));
}

struct UndoCase {
    const char* name;
    bool shellRefuses;
    // Windows left in the undo layout afterwards; 0 means that no undo layout is left at all.
    int remaining;
    const char* message;
};

void PrintTo(const UndoCase& c, std::ostream* out) {
    *out << c.name;
}

class Undo : public testing::TestWithParam<UndoCase> {};

TEST_P(Undo, KeepsOnlyTheWindowsThatRefused) {
    const UndoCase& c = GetParam();
    Rig r;
    saveLayout(r, {savedWindow("editor", "Draft", leftId, draftHome),
                   savedWindow("term", "Shell", rightId, shellHome)});
    const Rect draftBefore{0, 0, 400, 300};
    const Rect shellBefore{1950, 50, 400, 300};
    const Element draft =
        r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), draftBefore);
    const Element shell = r.addWindow(termPid, QStringLiteral("term"), QStringLiteral("Shell"), shellBefore);
    Controller& controller = r.started();
    // The launch restore moves both windows home and records their earlier frames as the undo
    // layout.
    r.after(3);
    ASSERT_TRUE(controller.undoLayout());
    ASSERT_EQ(controller.undoLayout()->windows.size(), 2);

    // Set only now, since Shell had to accept the restore for there to be a move to undo.
    if (c.shellRefuses)
        r.accessibility.setMoves(shell, FakeAccessibility::Moves::refuse);
    controller.apply(*controller.undoLayout(), false, true);
    r.settle();
    EXPECT_EQ(r.frameOf(draft), draftBefore);
    EXPECT_EQ(controller.message(), QString::fromUtf8(c.message));
    if (c.remaining == 0) {
        EXPECT_FALSE(controller.undoLayout());
    } else {
        ASSERT_TRUE(controller.undoLayout());
        ASSERT_EQ(controller.undoLayout()->windows.size(), c.remaining);
        EXPECT_EQ(controller.undoLayout()->windows[0].title, QStringLiteral("Shell"));
        // The entry keeps the earlier frame, so the same undo can be tried again for this window.
        EXPECT_EQ(controller.undoLayout()->windows[0].frame, shellBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Controller, Undo,
                         testing::Values(UndoCase{"allBack", false, 0, "Restored the previous positions."},
                                         UndoCase{
                                             "oneRefuses", true, 1,
                                             "1 of 2 in place. Other windows were unavailable or resisted "
                                             "moving."}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ControllerPlacement, RunThatMovedNothingKeepsThePreviousUndo) {
    Rig r;
    saveLayout(r, {savedWindow("editor", "Draft", leftId, draftHome)});
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{0, 0, 400, 300});
    Controller& controller = r.started();
    r.after(3);
    const std::optional<Layout> undo = controller.undoLayout();
    ASSERT_TRUE(undo);
    // Draft is already at home, so this run has no earlier position to record and must not replace
    // the existing undo.
    controller.apply(controller.current()->layout, true, false);
    r.settle();
    EXPECT_EQ(controller.message(), QStringLiteral("1 window in place."));
    EXPECT_EQ(controller.undoLayout(), undo);
}

TEST(ControllerPlacement, DisplayChangeDuringARunDropsItsResult) {
    Rig r;
    saveLayout(r, {savedWindow("editor", "Draft", leftId, draftHome)});
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{0, 0, 400, 300});
    Controller& controller = r.started();
    controller.apply(controller.current()->layout, false, false);
    r.plugThird();
    emit r.notifications.screenParametersChanged();
    // The notice ends the run at once, before the worker has touched the queued job; settling then
    // delivers a result nobody may publish.
    EXPECT_FALSE(controller.acting());
    r.settle();
    EXPECT_TRUE(controller.message().isEmpty());
    EXPECT_FALSE(controller.undoLayout());
}

TEST(ControllerPlacement, LayoutOfAnotherSetupIsIgnored) {
    Rig r;
    saveLayout(r, {savedWindow("editor", "Draft", leftId, draftHome)});
    Controller& controller = r.started();
    ASSERT_TRUE(controller.current());
    Layout other = controller.current()->layout;
    // One display fewer than is connected, so the layout no longer describes the current setup and
    // no job is queued.
    other.displays.removeLast();
    controller.apply(other, true, false);
    EXPECT_FALSE(controller.acting());
    EXPECT_EQ(r.worker.pending(), 0);
}

TEST(ControllerPlacement, RestoreStopsARunningSample) {
    Rig r;
    saveLayout(r, {savedWindow("editor", "Draft", leftId, draftHome)});
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{0, 0, 400, 300});
    Controller& controller = r.started();
    r.after(3); // the launch restore
    r.settle();
    r.clock.advance(4);
    controller.tick(); // a sample holds the token
    ASSERT_EQ(r.worker.pending(), 1);
    // A sample gives way to a placement, whereas a capture asked for during a placement is
    // ignored.
    controller.apply(controller.current()->layout, false, false);
    EXPECT_TRUE(controller.acting());
    r.settle();
    EXPECT_FALSE(controller.acting());
    // The window was home already, and it still counts as in place.
    EXPECT_EQ(controller.message(), QStringLiteral("1 window in place."));
}

} // namespace

} // namespace quillamore
