/*
 * Runs applyLayout against a scripted desk held in memory and checks which windows it reads, which
 * it asks to move and what it reports for each. A test builds a saved Layout and a list of live
 * windows, scripts a reaction where it needs one, and calls FakeDesk::apply, which seeds the desk
 * and passes applyLayout a reader and a mover bound to it. Those two functions log their calls on
 * the desk, so a test can compare the calls as well as the result. The logs are not cleared
 * between runs, so a desk used twice holds the calls of both. The rules for close frames and for
 * the wanted state are also tested directly, without a desk.
 */
#include "placement/ApplyLayout.h"
#include "placement/Printers.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// Puts n in the first field and zeros elsewhere, so equal numbers give equal ids. Zero would give
// the null QUuid, which is why the tests count from 1.
QUuid uuid(int n) {
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// The state stays at its default; tests that need another one set it on the finished window.
// Windows made without an app and title share both, so only the id tells them apart.
SavedWindow win(int id, const QString& display, Rect frame, const QString& app = "A",
                const QString& title = {}) {
    return SavedWindow{uuid(id), app, {}, title, display, frame, {}};
}

// The answer to a move and its effect on the desk are scripted separately, because applyLayout
// must judge by the frame it reads back: refuseButMove ends as moved, while stay ends as resisted
// although the move was accepted.
enum class Reaction {
    obey,             // accepts and lands on the target
    stay,             // accepts and does not move
    narrower,         // accepts and lands 50 points narrower
    unreadable,       // accepts, then its frame can no longer be read
    refuse,           // refuses and does not move
    refuseUnreadable, // refuses, then its frame can no longer be read
    refuseButMove,    // refuses, yet lands on the target
};

// A scripted desk: frames and states by live id, how each window reacts to a move, and every call made.
// A window that obeys takes the state too; one that stays keeps its state as well as its frame.
struct FakeDesk {
    // An id without an entry here cannot be read, just like one listed in unreadable.
    QHash<QUuid, Rect> frames;
    QHash<QUuid, WindowState> states;
    QHash<QUuid, Reaction> reactions;
    // The mover adds ids here during a move, so the read before the move succeeds and the one
    // after it fails. The entry in frames stays, but the reader no longer returns it.
    QSet<QUuid> unreadable;
    QList<QUuid> reads;
    QList<QUuid> moves;
    QList<WindowState> asked; // the state of every move, in order

    // The returned function holds a pointer to this desk, so the desk must outlive it and stay at
    // its address.
    ReadWindow reader() {
        return [this](const QUuid& id) -> std::optional<Standing> {
            // Logged before the check, so failed reads count too.
            reads.append(id);
            if (unreadable.contains(id) || !frames.contains(id))
                return std::nullopt;
            // A window without a stored state reads as a default WindowState, so a test may seed
            // frames alone.
            return Standing{frames.value(id), states.value(id)};
        };
    }

    MoveWindow mover() {
        return [this](const MoveRequest& request) {
            const QUuid& id = request.id;
            const Rect& target = request.frame;
            moves.append(id);
            asked.append(request.state);
            // A window without a scripted reaction obeys.
            switch (reactions.value(id, Reaction::obey)) {
            case Reaction::obey:
                frames[id] = target;
                states[id] = request.state;
                return true;
            case Reaction::stay:
                return true;
            case Reaction::narrower:
                // The origin is on target and only the width is short: 800 asked for gives 750.
                // The stored state is left as it was, unlike for a window that obeys.
                frames[id] = Rect{target.x, target.y, target.width - 50, target.height};
                return true;
            case Reaction::unreadable:
                unreadable.insert(id);
                return true;
            case Reaction::refuse:
                return false;
            case Reaction::refuseUnreadable:
                unreadable.insert(id);
                return false;
            case Reaction::refuseButMove:
                frames[id] = target;
                states[id] = request.state;
                return false;
            }
            // Each reaction above returns by itself; this covers a value outside the enum, so that
            // every path returns an answer.
            return false;
        };
    }

    // Plays a whole restore on this desk. By default it is a plain restore that is never
    // cancelled.
    RestoreResult apply(
        const Layout& layout, const QList<Display>& displays, const QList<SavedWindow>& live,
        bool undo = false, const Cancelled& cancelled = [] { return false; }) {
        // Only windows the desk does not know yet are seeded. Frames a test set beforehand stay,
        // and a second call on the same desk starts from what the first one left, which an undo
        // after a restore relies on.
        for (const SavedWindow& window : live) {
            if (!frames.contains(window.id))
                frames.insert(window.id, window.frame);
            if (!states.contains(window.id))
                states.insert(window.id, window.state);
        }
        return applyLayout(layout, displays, live, undo, cancelled, reader(), mover());
    }
};

// The visible area starts 25 points below the top of the frame, so a maximized window and a
// full-screen one have different frames here.
const Display primary{"P", "Built-in", {0, 0, 1440, 900}, {0, 25, 1440, 875}, true};
// Adjoins the right edge of primary: x from 1440 to 3360 belongs to this display.
const Display side{"Q", "Side", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, false};

TEST(Close, TwoPointsInEachValueBoundIncluded) {
    const Rect base{100, 100, 800, 600};
    struct Case {
        Rect other;
        bool close;
    };
    // Exactly 2 points off still counts as close, as in 102 against 100, while 102.001 does not.
    // The other near misses put one value each 2.5 or 3 points off. The last case has the same
    // magnitudes with opposite signs, so a comparison of magnitudes alone would fail it.
    const QList<Case> cases = {
        {{100, 100, 800, 600}, true},      {{102, 98, 802, 598}, true},   {{102.001, 100, 800, 600}, false},
        {{100, 97.5, 800, 600}, false},    {{100, 100, 797, 600}, false}, {{100, 100, 800, 602.5}, false},
        {{-100, -100, -800, -600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.other));
        EXPECT_EQ(close(base, c.other), c.close);
        // The order of the arguments must not matter, so each pair is checked both ways.
        EXPECT_EQ(close(c.other, base), c.close);
    }
}

// Each case pairs one saved window with one live window by id and follows it from the first read
// to the reported outcome.
TEST(ApplyLayout, OneWindowAgainstEachKindOfDesk) {
    const Rect saved{100, 100, 800, 600};
    struct Case {
        const char* name;
        Rect current;
        Reaction reaction;
        // Whether a move was asked for, which is true even where the window then stays put.
        bool moved;
        bool placed;
        // The way back for undo. It is expected where the window is seen to have changed, and also
        // where an accepted move cannot be read back, since the window may have gone. A refused
        // move that cannot be read back leaves none.
        std::optional<Rect> original;
        // The last frame known: the one read after the move, or the one from before it when the
        // second read fails.
        Rect observed;
        WindowOutcome::Reason reason;
    };
    using R = WindowOutcome::Reason;
    // The destination is 100, 100, 800 by 600. A live x of 101 is within the 2 points and needs no
    // move, while 103 is 3 points off and does.
    const QList<Case> cases = {
        {"within 2 points",
         {101, 98, 802, 600},
         Reaction::obey,
         false,
         true,
         {},
         {101, 98, 802, 600},
         R::alreadyInPlace},
        {"moved and read back",
         {103, 100, 800, 600},
         Reaction::obey,
         true,
         true,
         Rect{103, 100, 800, 600},
         saved,
         R::moved},
        {"refuses to budge",
         {103, 100, 800, 600},
         Reaction::stay,
         true,
         false,
         {},
         {103, 100, 800, 600},
         R::resisted},
        {"lands 50 points narrower",
         {300, 300, 800, 600},
         Reaction::narrower,
         true,
         false,
         Rect{300, 300, 800, 600},
         {100, 100, 750, 600},
         R::resisted},
        {"accepted but unreadable",
         {300, 300, 800, 600},
         Reaction::unreadable,
         true,
         false,
         Rect{300, 300, 800, 600},
         {300, 300, 800, 600},
         R::unreadable},
        {"refused and unreadable",
         {300, 300, 800, 600},
         Reaction::refuseUnreadable,
         true,
         false,
         {},
         {300, 300, 800, 600},
         R::refused},
        {"refused yet moved",
         {300, 300, 800, 600},
         Reaction::refuseButMove,
         true,
         true,
         Rect{300, 300, 800, 600},
         saved,
         R::moved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesk desk;
        desk.reactions.insert(uuid(1), c.reaction);
        // The saved and live titles differ on purpose, to show further down that the recorded
        // original comes from the live window.
        const Layout layout{Date{}, {primary}, {win(1, "P", saved, "A", "saved title")}};
        const QList<SavedWindow> live = {win(1, "P", c.current, "A", "live title")};

        const RestoreResult result = desk.apply(layout, {primary}, live);

        EXPECT_EQ(result.total, 1);
        EXPECT_EQ(result.placedIDs.contains(uuid(1)), c.placed);
        EXPECT_EQ(desk.moves.size(), c.moved ? 1 : 0);
        // One read decides whether a move is needed, and a second one checks where the window
        // ended. A refused move is read back as well, or a window that moved all the same would go
        // unnoticed.
        EXPECT_EQ(desk.reads.size(), c.moved ? 2 : 1);
        if (c.original) {
            ASSERT_EQ(result.originals.size(), 1);
            EXPECT_EQ(result.originals[0].frame, *c.original);
            EXPECT_EQ(result.originals[0].title, "live title");
        } else {
            EXPECT_TRUE(result.originals.isEmpty());
        }
        ASSERT_EQ(result.observed.size(), 1);
        EXPECT_EQ(result.observed[0].frame, c.observed);
        EXPECT_FALSE(result.feedback);
        ASSERT_EQ(result.outcomes.size(), 1);
        const WindowOutcome& outcome = result.outcomes[0];
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(outcome.placed(), c.placed);
        EXPECT_EQ(outcome.savedId, uuid(1));
        EXPECT_EQ(outcome.display, "P");
        // The desk has the same display as the layout, so the destination is the saved frame
        // unchanged.
        EXPECT_EQ(outcome.destination, std::optional<Rect>(saved));
        // A landed frame exists only where a read succeeded after a move, so it is missing for the
        // window already in place and for the two that became unreadable.
        EXPECT_EQ(outcome.landed.has_value(), c.moved && c.reason != R::unreadable && c.reason != R::refused);
    }
}

TEST(ApplyLayout, RecordsTheDisplayThatOwnsEachFrame) {
    FakeDesk desk;
    const QList<Display> displays = {primary, side};
    const Layout layout{
        Date{}, displays, {win(1, "P", {100, 100, 800, 600}), win(2, "P", {100, 100, 400, 300}, "B")}};
    // the scan's display is stale for the first window and the second sits off every display
    const QList<SavedWindow> live = {win(1, "stale", {2000, 100, 800, 600}),
                                     win(2, "stale", {-5000, 100, 400, 300}, "B")};

    const RestoreResult result = desk.apply(layout, displays, live);

    ASSERT_EQ(result.originals.size(), 2);
    // The frame spans x from 2000 to 2800, inside side's 1440 to 3360, so its owner replaces the
    // stale name.
    EXPECT_EQ(result.originals[0].display, "Q");
    // No display overlaps x from -5000 to -4600, so the name from the scan is kept.
    EXPECT_EQ(result.originals[1].display, "stale");
    // After the move the owner is worked out again from the frame that was read back.
    EXPECT_EQ(result.observed[0].display, "P");
    EXPECT_EQ(result.observed[1].display, "P");
    EXPECT_EQ(result.placedIDs, (QSet<QUuid>{uuid(1), uuid(2)}));
}

TEST(ApplyLayout, SkipsWindowsWhoseDisplayIsNotConnected) {
    FakeDesk desk;
    const Display gone{"X", "Gone", {-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1080}, false};
    const Layout layout{
        Date{}, {primary, gone}, {win(1, "X", {-1000, 100, 800, 600}), win(2, "P", {0, 25, 10, 10})}};
    const QList<SavedWindow> live = {win(1, "P", {300, 300, 800, 600}), win(2, "P", {0, 25, 10, 10})};

    // Only primary is passed as connected, although the layout also knows the display of window 1.
    const RestoreResult result = desk.apply(layout, {primary}, live);

    // The total counts saved windows, including the one that has nowhere to go.
    EXPECT_EQ(result.total, 2);
    EXPECT_EQ(result.placedIDs, QSet<QUuid>{uuid(2)});
    // A window without a destination is not even read, let alone moved.
    EXPECT_EQ(desk.reads, QList<QUuid>{uuid(2)});
    // The unread window keeps its entry from the scan, so observed still covers the whole live
    // list.
    EXPECT_EQ(result.observed, live);
    EXPECT_EQ(result.message(), "1 of 2 in place. Other windows were unavailable or resisted moving.");
    ASSERT_EQ(result.outcomes.size(), 2);
    EXPECT_EQ(result.outcomes[0].reason, WindowOutcome::Reason::noDestination);
    EXPECT_EQ(result.outcomes[0].display, "X");
    EXPECT_EQ(result.outcomes[1].reason, WindowOutcome::Reason::alreadyInPlace);
}

// Every saved window gets one outcome, in the layout's order, also those no live window answers for.
TEST(ApplyLayout, OneOutcomePerSavedWindow) {
    FakeDesk desk;
    // The frame stays readable after this refusal, so the expected reason is refused, where a
    // window that accepted and stayed would be resisted.
    desk.reactions.insert(uuid(2), Reaction::refuse);
    const Layout layout{Date{},
                        {primary},
                        {win(1, "P", {100, 100, 300, 300}), win(2, "P", {200, 100, 300, 300}),
                         win(3, "P", {300, 100, 300, 300}, "Gone"), win(4, "P", {400, 100, 300, 300}, "B"),
                         win(1, "P", {500, 100, 300, 300})}};
    // window 4's id now belongs to another application's window
    const QList<SavedWindow> live = {win(1, "P", {0, 500, 300, 300}), win(2, "P", {0, 500, 300, 300}),
                                     win(4, "P", {0, 500, 300, 300}, "C")};

    // This runs as an undo, which pairs by id alone, so the shared app and empty titles cannot
    // lead to other pairs.
    const RestoreResult result = desk.apply(layout, {primary}, live, true);

    using R = WindowOutcome::Reason;
    QList<R> reasons;
    for (const WindowOutcome& outcome : result.outcomes)
        reasons.append(outcome.reason);
    // Saved 3 has no live window, saved 4 finds its id under another app, and the last one repeats
    // id 1, whose live window the first entry has already taken. All three end as noMatch.
    EXPECT_EQ(reasons, (QList<R>{R::moved, R::refused, R::noMatch, R::noMatch, R::noMatch}));
    EXPECT_EQ(result.outcomes[2].app, "Gone");
    // No destination is reported without a live window, even though the saved display is
    // connected.
    EXPECT_FALSE(result.outcomes[2].destination);
}

TEST(ApplyLayout, CancelledBeforeTheThirdOfFive) {
    FakeDesk desk;
    Layout layout{Date{}, {primary}, {}};
    QList<SavedWindow> live;
    for (int id = 1; id <= 5; ++id) {
        // The saved frames start at x 100 to 500 while the live ones are all at 0, 500, so none is
        // already in place and each would need a move.
        layout.windows.append(win(id, "P", {100.0 * id, 100, 300, 300}));
        live.append(win(id, "P", {0, 500, 300, 300}));
    }
    int asked = 0;
    // Answers yes from the third question on, which leaves two windows to be moved.
    const RestoreResult result = desk.apply(layout, {primary}, live, false, [&] { return ++asked >= 3; });

    // The question is asked once per window and goes on after the first yes: windows 3, 4 and 5
    // each ask again.
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(result.total, 5);
    EXPECT_EQ(result.placedIDs, (QSet<QUuid>{uuid(1), uuid(2)}));
    EXPECT_EQ(desk.moves, (QList<QUuid>{uuid(1), uuid(2)}));
    EXPECT_EQ(result.originals.size(), 2);
    for (int i = 2; i < 5; ++i) {
        // A cancelled window keeps its entry from the scan unchanged.
        EXPECT_EQ(result.observed[i], live[i]);
        EXPECT_EQ(result.outcomes[i].reason, WindowOutcome::Reason::cancelled);
    }
    EXPECT_EQ(result.message(), "2 of 5 in place. Other windows were unavailable or resisted moving.");
}

// Asking for all moves at once changes when the window manager hears of them, not the outcome.
TEST(ApplyLayout, MovesAskedForTogetherEndAsOneAtATime) {
    const QList<Reaction> reactions = {Reaction::obey,   Reaction::stay,       Reaction::narrower,
                                       Reaction::refuse, Reaction::unreadable, Reaction::refuseButMove};
    Layout layout{Date{}, {primary}, {}};
    QList<SavedWindow> live;
    FakeDesk single;
    FakeDesk together;
    for (int id = 1; id <= int(reactions.size()); ++id) {
        layout.windows.append(win(id, "P", {100.0 * id, 100, 300, 300}));
        live.append(win(id, "P", {0, 500, 300, 300}));
        for (FakeDesk* desk : {&single, &together}) {
            desk->reactions.insert(uuid(id), reactions[id - 1]);
            // The frames are set by hand because the second run calls applyLayout directly and so
            // skips the seeding in apply. Both desks must start out equal for the comparison to
            // mean anything.
            desk->frames.insert(uuid(id), live.last().frame);
        }
    }
    // one window already in place is read, never moved
    layout.windows.append(win(9, "P", {50, 50, 200, 200}));
    live.append(win(9, "P", {50, 50, 200, 200}));
    single.frames.insert(uuid(9), live.last().frame);
    together.frames.insert(uuid(9), live.last().frame);

    const RestoreResult one = single.apply(layout, {primary}, live);
    QList<QList<QUuid>> batches;
    const MoveWindow move = together.mover();
    const RestoreResult all = applyLayout(
        layout, {primary}, live, false, [] { return false; }, together.reader(),
        [&](const QList<MoveRequest>& moves) {
            // Each call opens its own list, so a second batch would show up in the comparison
            // below.
            batches.append(QList<QUuid>{});
            QList<bool> accepted;
            for (const MoveRequest& request : moves) {
                batches.last().append(request.id);
                // The answers go back one per request and in the order of the requests, which is
                // what ties each answer to its window.
                accepted.append(move(request));
            }
            return accepted;
        });

    // One batch is expected, with the ids in the same order as the single moves. Window 9 is in
    // neither.
    EXPECT_EQ(batches, (QList<QList<QUuid>>{single.moves}));
    EXPECT_EQ(all.placedIDs, one.placedIDs);
    EXPECT_EQ(all.observed, one.observed);
    EXPECT_EQ(all.originals, one.originals);
    EXPECT_EQ(all.message(), one.message());
    EXPECT_EQ(all.outcomes, one.outcomes);
    EXPECT_EQ(single.moves.size(), reactions.size());

    // stopped before the moves were asked for: none is
    batches.clear();
    FakeDesk stopped;
    // These are the frames after the first run, where windows 1 and 6 already reached their
    // targets. Windows 2 to 5 are still off theirs, so a batch would be due if the stop failed.
    stopped.frames = single.frames;
    int asked = 0;
    // The seven windows use up seven noes and the eighth question gets the yes. The batch can only
    // be held back if the question is asked once more between the last window and the request for
    // moves.
    applyLayout(
        layout, {primary}, live, false, [&] { return ++asked > int(layout.windows.size()); },
        stopped.reader(),
        [&](const QList<MoveRequest>&) {
            batches.append(QList<QUuid>{});
            return QList<bool>{};
        });
    EXPECT_TRUE(batches.isEmpty());
}

TEST(ApplyLayout, UndoPairsByIdOnlyAndMovesEachWindowOnce) {
    FakeDesk desk;
    const Layout undoLayout{Date{},
                            {primary},
                            {
                                win(1, "P", {100, 100, 300, 300}, "A", "Doc"), // same id, other app
                                win(2, "P", {200, 200, 300, 300}, "A", "Doc"),
                                win(2, "P", {400, 400, 300, 300}, "A", "Doc"),  // repeated id
                                win(3, "P", {300, 300, 300, 300}, "A", "Only"), // would match 4 by title
                            }};
    const QList<SavedWindow> live = {win(1, "P", {0, 500, 300, 300}, "B", "Doc"),
                                     win(4, "P", {0, 500, 300, 300}, "A", "Only"),
                                     win(2, "P", {0, 500, 300, 300}, "A", "Doc")};

    const RestoreResult result = desk.apply(undoLayout, {primary}, live, true);

    // Only id 2 exists on both sides under the same app. The live window is taken by the first of
    // the two saved entries, so it moves once.
    EXPECT_EQ(desk.moves, QList<QUuid>{uuid(2)});
    EXPECT_EQ(result.placedIDs, QSet<QUuid>{uuid(2)});
    ASSERT_EQ(result.observed.size(), 3);
    // The observed list follows the order of the live windows, not that of the layout, so window 2
    // comes last.
    EXPECT_EQ(result.observed[0], live[0]);
    EXPECT_EQ(result.observed[1], live[1]);
    // The frame of the first entry with the repeated id wins; the second would have put the window
    // at 400, 400.
    EXPECT_EQ(result.observed[2].frame, (Rect{200, 200, 300, 300}));

    // without undo, the title pairs saved 3 with live 4
    FakeDesk matching;
    const RestoreResult matched = matching.apply(undoLayout, {primary}, live, false);
    // The id reported is the saved one, although the window that moved has the live id 4.
    EXPECT_TRUE(matched.placedIDs.contains(uuid(3)));
    // Live 1 has the right id but belongs to app B, so the id alone does not pair it with a saved
    // window of app A.
    EXPECT_FALSE(matched.placedIDs.contains(uuid(1)));
}

// The wanted state is the saved one with two parts that may come from the live window: a restore
// keeps a minimized window minimized, and a window saved without a workspace stays on the one it
// has, or on all of them if it is sticky.
TEST(WantedState, TheSavedStateSaveWhereTheUserHasSinceHiddenTheWindowOrItHasNoWorkspace) {
    const WindowState plain;
    const WindowState maximized{.maximizedVertically = true, .maximizedHorizontally = true};
    const WindowState minimized{.minimized = true};
    // Workspaces count from 0, so this is the second one. A default state has no workspace, which
    // is not the same as workspace 0.
    const WindowState second{.workspace = 1};
    const WindowState sticky{.sticky = true};
    struct Case {
        const char* name;
        WindowState saved;
        WindowState live;
        // Matters for a window that is minimized now but was saved shown: a restore leaves it
        // hidden, while an undo shows it again.
        bool undo;
        WindowState wanted;
    };
    // Parts from both sides can combine: saved maximized and live minimized gives a state that is
    // both, so the window comes up maximized once the user shows it.
    const QList<Case> cases = {
        {"maximized again", maximized, plain, false, maximized},
        {"minimized again", minimized, plain, false, minimized},
        {"never shown by a restore", plain, minimized, false, minimized},
        {"shown to undo", plain, minimized, true, plain},
        {"saved maximized, since minimized", maximized, minimized, false,
         WindowState{.maximizedVertically = true, .maximizedHorizontally = true, .minimized = true}},
        {"no workspace saved: stays on its own", plain, second, false, second},
        {"no workspace saved: stays on every one", plain, sticky, false, sticky},
        {"back onto its workspace", second, WindowState{.workspace = 0}, false, second},
        {"off every workspace onto its own", second, sticky, false, second},
        {"onto every workspace", sticky, second, false, sticky},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wantedState(c.saved, c.live, c.undo), c.wanted);
    }
}

TEST(ApplyLayout, PutsEachWindowBackInItsStateAndUndoTakesTheStateBack) {
    const WindowState maximized{.maximizedVertically = true, .maximizedHorizontally = true};
    // Window 1 has this frame both saved and live, so only its state differs. A frame in place
    // must not be enough to skip the move.
    const Rect filling = primary.visible;
    const Layout layout{
        Date{},
        {primary},
        {win(1, "P", filling), win(2, "P", {100, 100, 300, 300}), win(3, "P", {200, 200, 300, 300})}};
    Layout saved = layout;
    saved.windows[0].state = maximized;
    saved.windows[1].state = WindowState{.minimized = true, .workspace = 1};
    saved.windows[2].state = WindowState{.fullScreen = true};
    // A full-screen window covers the whole frame, including the 25 points that primary.visible
    // leaves out.
    saved.windows[2].frame = primary.frame;

    // 1: at its maximized frame but not maximized; 2: in place, shown, on the first workspace;
    // 3: full-screen already, but the desk refuses to move it
    QList<SavedWindow> live = {win(1, "P", filling), win(2, "P", {100, 100, 300, 300}),
                               win(3, "P", {0, 0, 800, 600})};
    live[1].state = WindowState{.workspace = 0};
    live[2].state = WindowState{.fullScreen = true};
    FakeDesk desk;
    desk.reactions.insert(uuid(3), Reaction::stay);

    const RestoreResult result = desk.apply(saved, {primary}, live);

    // Windows 1 and 2 are asked for because of their state alone, window 3 because of its frame
    // alone.
    EXPECT_EQ(desk.moves, (QList<QUuid>{uuid(1), uuid(2), uuid(3)}));
    EXPECT_EQ(desk.asked[0], maximized);
    EXPECT_EQ(desk.asked[1], saved.windows[1].state);
    EXPECT_EQ(result.placedIDs, (QSet<QUuid>{uuid(1), uuid(2)}));
    ASSERT_EQ(result.outcomes.size(), 3);
    EXPECT_EQ(result.outcomes[0].state, maximized);
    EXPECT_EQ(result.outcomes[2].reason, WindowOutcome::Reason::resisted);
    EXPECT_EQ(result.observed[0].state, maximized);
    EXPECT_EQ(result.observed[1].state, saved.windows[1].state);

    // the way back holds the states the windows had, and undo shows the window it minimized
    ASSERT_EQ(result.originals.size(), 2);
    EXPECT_EQ(result.originals[0].state, WindowState{});
    EXPECT_EQ(result.originals[1].state, live[1].state);
    const Layout undo{Date{}, {primary}, result.originals};
    // The same desk is used again, so the undo starts from the states the restore left. The
    // originals serve as the saved layout and the observed windows as the live ones.
    const RestoreResult back = desk.apply(undo, {primary}, result.observed, true);
    EXPECT_EQ(back.placedIDs, (QSet<QUuid>{uuid(1), uuid(2)}));
    EXPECT_EQ(desk.states.value(uuid(1)), WindowState{});
    // The restore left window 2 minimized on workspace 1. It is shown on workspace 0 again because
    // this run is an undo; a plain restore would have kept it minimized.
    EXPECT_EQ(desk.states.value(uuid(2)), live[1].state);
}

} // namespace

} // namespace quillamore
