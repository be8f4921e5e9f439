/*
 * Runs WindowAccess against real windows on an X11 desk with two monitors: scanning, placing,
 * restoring and undoing. A test starts a client process that opens windows, waits until scans of
 * them are stable, acts through WindowAccess, and scans again to see what the window manager
 * really did. X window ids tie a client's window to its entry in a scan, while the ids in
 * SavedWindow must stay the same from scan to scan of one WindowAccess. Since clients and the
 * window manager work asynchronously, many checks poll until a state is reached.
 */
#include "PlatformTest.h"

#include "desktop/Desktop.h"
#include "desktop/FocusedWindow.h"
#include "desktop/WindowAccess.h"
#include "platform/SystemClock.h"
#include "platform/x11/X11Platform.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quillamore {

namespace {

// Each value is compared on its own and the limit is included: with the default, x 100 matches 102
// but not 103.
bool near(const Rect& a, const Rect& b, double tolerance = 2) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.width - b.width) <= tolerance && std::abs(a.height - b.height) <= tolerance;
}

std::string text(const Rect& r) {
    return QStringLiteral("(%1, %2, %3 × %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height).toStdString();
}

// The scanned window read from the X window `xid`, if the scan kept it.
std::optional<SavedWindow> scanned(const WindowAccess::Scan& scan, quint32 xid) {
    // Goes from the X id to the saved id through the handles, then from the saved id to the
    // window. A handle without a window of the same id yields nothing.
    for (auto it = scan.handles.constBegin(); it != scan.handles.constEnd(); ++it)
        if (it.value().key == qint64(xid))
            for (const SavedWindow& w : scan.windows)
                if (w.id == it.key())
                    return w;
    return std::nullopt;
}

// One CARDINAL or WINDOW value of the root, such as the active window or the current workspace.
std::optional<quint32> rootValue(const QByteArray& display, const char* name) {
    // Opens its own connection, so the answer comes from the X server and not from the platform
    // object under test. xcb_connect returns an object even when it fails, which is why the
    // disconnect below runs in both cases.
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    std::optional<quint32> value;
    if (!xcb_connection_has_error(c)) {
        // With only_if_exists at 0 an unknown name still gets an atom; the property read then
        // comes back empty and the result stays unset.
        auto* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (atom) {
            // The length is counted in units of 32 bits, so 1 asks for the first four bytes.
            auto* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                nullptr);
            // This length is in bytes. A property that is not set has length 0 and must not be
            // read as a value.
            if (reply && xcb_get_property_value_length(reply) >= 4)
                value = *static_cast<const quint32*>(xcb_get_property_value(reply));
            // Replies of xcb belong to the caller and are released with free, which accepts a null
            // pointer.
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return value;
}

// Fixture for a desk with exactly two monitors. One WindowAccess serves the whole test, which is
// what lets tests compare ids between scans.
class WindowAccessDesk : public desk::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // A fatal failure in the base only leaves the base's SetUp, so it has to be checked here
        // before the platform is used.
        if (HasFatalFailure())
            return;
        displays = Desktop::displays(platform->screens()).value_or(QList<Display>{});
        // display() dereferences its search result directly and relies on this check, with one
        // display primary and the other not.
        ASSERT_EQ(displays.size(), 2);
        access = std::make_unique<WindowAccess>(platform->accessibility(), platform->workspace(), clock);
    }

    const Display& display(bool primary) const {
        return *std::find_if(displays.begin(), displays.end(),
                             [&](const Display& d) { return d.primary == primary; });
    }

    // A failed start is reported here but does not stop the test, so callers still assert that the
    // pointer is not null.
    std::unique_ptr<desk::Client> client(const QStringList& arguments) {
        auto c = desk->startClient(arguments);
        EXPECT_NE(c, nullptr) << "desk_client " << arguments.join(' ').toStdString();
        return c;
    }

    WindowAccess::Scan scan() { return access->scan(displays, {}); }

    // Scans until every window of `xids` is kept and two scans in a row agree on their frames.
    std::optional<WindowAccess::Scan> settled(const std::vector<quint32>& xids) {
        // The previous round's scan, replaced at the end of each round. The result is a separate
        // variable, set only on agreement, so a timeout returns nothing and callers can assert on
        // it.
        std::optional<WindowAccess::Scan> last;
        std::optional<WindowAccess::Scan> result;
        desk::Desk::waitUntil([&] {
            WindowAccess::Scan now = scan();
            // The first round has nothing to compare with and can never succeed, so at least two
            // scans are made.
            bool same = last.has_value();
            for (quint32 xid : xids) {
                const auto w = scanned(now, xid);
                if (!w)
                    same = false;
                else if (same) {
                    // Reached only while a previous scan exists and the windows before this one
                    // agreed. Frames are compared exactly here, since a window still moving by one
                    // pixel is not settled.
                    const auto before = scanned(*last, xid);
                    same = before && before->id == w->id && before->frame == w->frame;
                }
            }
            last = std::move(now);
            if (same)
                result = last;
            return same;
        });
        return result;
    }

    QList<Display> displays;
    SystemClock clock;
    std::unique_ptr<WindowAccess> access;
};

TEST_F(WindowAccessDesk, ScansTheClientsStandardWindowsWithStableIds) {
    auto client = desk->startClient({"--class", "notes,Notes", "--title", "Shopping", "--role", "main",
                                     "--geometry", "400x300+100+100", "--open", "1", "--type", "dialog",
                                     "--title", "Find", "--open", "1"});
    ASSERT_NE(client, nullptr);

    const WindowAccess::Scan first = access->scan(displays, {});
    QList<SavedWindow> mine;
    // Filters by application, as the scan covers the whole desk. The dialog "Find" has the same
    // class, so a size of 1 also proves that the dialog was left out.
    for (const SavedWindow& w : first.windows)
        if (w.app == QStringLiteral("Notes"))
            mine.append(w);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].title, QStringLiteral("Shopping"));
    EXPECT_EQ(mine[0].identifier, QStringLiteral("main"));
    EXPECT_EQ(mine[0].display, display(true).id);
    EXPECT_GT(mine[0].frame.width, 0);

    const WindowAccess::Scan second = access->scan(displays, {});
    // Looks for the id anywhere in the second scan, so the order of windows may change between
    // scans.
    EXPECT_TRUE(std::any_of(second.windows.begin(), second.windows.end(),
                            [&](const SavedWindow& w) { return w.id == mine[0].id; }));
}

TEST_F(WindowAccessDesk, PlacesTheFocusedWindowOnTheOtherMonitor) {
    auto client = desk->startClient(
        {"--class", "notes,Notes", "--title", "Shopping", "--geometry", "400x300+100+100", "--open", "1"});
    ASSERT_NE(client, nullptr);

    std::optional<FocusedWindow> focused;
    // The window manager gives the focus some time after the window opens. Comparing the key with
    // the X id makes sure that the client's window was captured and not another one.
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        focused = FocusedWindow::capture(platform->accessibility(), platform->workspace());
        return focused && focused->element.key == qint64(client->windows().front());
    }));

    const Display& target = display(false);
    const RestoreResult moved = access->place(*focused, target, QStringLiteral("Studio"), displays, {});
    EXPECT_EQ(moved.feedback,
              QStringLiteral("Moved ") + focused->appName + QStringLiteral(" window to Studio."));
    ASSERT_EQ(moved.placedIDs.size(), 1);
    // The observed windows are not limited to the placed one, so it is looked up by the id that
    // the result reports as placed.
    const auto after = std::find_if(moved.observed.begin(), moved.observed.end(),
                                    [&](const SavedWindow& w) { return moved.placedIDs.contains(w.id); });
    ASSERT_NE(after, moved.observed.end());
    EXPECT_EQ(after->display, target.id);

    // Placing the window again must change nothing: an empty list of originals means there is
    // nothing to undo.
    const RestoreResult again = access->place(*focused, target, QStringLiteral("Studio"), displays, {});
    EXPECT_EQ(again.feedback, QStringLiteral("Already on Studio."));
    EXPECT_TRUE(again.originals.isEmpty());

    client->kill();
    // The window disappears only once the X server notices the dead client, so early attempts may
    // still find it.
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        const RestoreResult gone = access->place(*focused, target, QStringLiteral("Studio"), displays, {});
        return gone.feedback == QStringLiteral("The selected window is no longer available to move.");
    }));
}

TEST_F(WindowAccessDesk, MinimizedAndFullScreenWindowsAreKeptWithTheirStateAndIds) {
    auto c = client({"--class", "notes,Notes", "--geometry", "400x300+100+100", "--open", "1", "--geometry",
                     "400x300+600+150", "--open", "1"});
    ASSERT_NE(c, nullptr);
    const quint32 minimized = c->windows()[0];
    const quint32 fullScreen = c->windows()[1];
    // Ids and frames are taken once the windows are stable; an earlier frame could differ from the
    // one reported after minimizing.
    const auto before = settled(c->windows());
    ASSERT_TRUE(before);
    const SavedWindow minimizedBefore = *scanned(*before, minimized);
    const QUuid fullScreenId = scanned(*before, fullScreen)->id;

    {
        SCOPED_TRACE("minimized");
        ASSERT_EQ(desk->run({"xdotool", "windowminimize", "--sync", QString::number(minimized)}), 0);
        // Declared outside the lambda so that the last scan seen is still there for the checks
        // after the wait.
        std::optional<SavedWindow> hidden;
        EXPECT_TRUE(desk::Desk::waitUntil([&] {
            hidden = scanned(scan(), minimized);
            return hidden && hidden->state.minimized;
        }));
        ASSERT_TRUE(hidden);
        // where it shows again
        EXPECT_EQ(hidden->id, minimizedBefore.id);
        // A minimized window keeps reporting its normal frame, exactly and without tolerance, so a
        // layout saved now would still know its place.
        EXPECT_EQ(hidden->frame, minimizedBefore.frame);
        ASSERT_EQ(desk->run({"xdotool", "windowactivate", "--sync", QString::number(minimized)}), 0);
        EXPECT_TRUE(desk::Desk::waitUntil([&] {
            const auto back = scanned(scan(), minimized);
            // Both the id and the state must be back: a new id would cut the window off from
            // layouts and undo data made before.
            return back && back->id == minimizedBefore.id && back->state.isNormal();
        }));
    }
    {
        SCOPED_TRACE("full screen");
        ASSERT_TRUE(desk->requestState(fullScreen, true, "_NET_WM_STATE_FULLSCREEN"));
        std::optional<SavedWindow> full;
        EXPECT_TRUE(desk::Desk::waitUntil([&] {
            full = scanned(scan(), fullScreen);
            return full && full->state.fullScreen;
        }));
        ASSERT_TRUE(full);
        EXPECT_EQ(full->id, fullScreenId);
        // Its geometry starts at x = 600, on the primary monitor, so full screen must give the
        // whole frame of that display.
        EXPECT_EQ(full->frame, display(true).frame);
        ASSERT_TRUE(desk->requestState(fullScreen, false, "_NET_WM_STATE_FULLSCREEN"));
        EXPECT_TRUE(desk::Desk::waitUntil([&] {
            const auto back = scanned(scan(), fullScreen);
            return back && back->id == fullScreenId && back->state.isNormal();
        }));
    }
}

TEST_F(WindowAccessDesk, WindowsStartedFullScreenOrMinimizedAreKeptWithTheirState) {
    auto c = client({"--class", "notes,Notes", "--geometry", "400x300+100+100", "--open", "1", "--state",
                     "fullscreen", "--open", "1", "--state", "minimized", "--open", "1"});
    ASSERT_NE(c, nullptr);
    // Waits for the plain window only; the other two are read from the single scan that follows.
    ASSERT_TRUE(settled({c->windows()[0]}));
    const WindowAccess::Scan now = scan();
    const auto full = scanned(now, c->windows()[1]);
    const auto hidden = scanned(now, c->windows()[2]);
    ASSERT_TRUE(full);
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(full->state.fullScreen);
    EXPECT_TRUE(hidden->state.minimized);
    EXPECT_FALSE(scanned(now, c->windows()[0])->state.minimized);
}

// Every state put on windows of the left monitor, as a restore onto the right one asks, then taken back
// by undo: the window manager really holds each state, and nothing else moves, shows or takes the focus.
TEST_F(WindowAccessDesk, PutsWindowsInTheirStateOnTheOtherMonitorAndUndoTakesItBack) {
    struct Case {
        const char* title;
        WindowState state;
    };
    // One row per state, and window i of the client belongs to row i throughout the test. The
    // first row has no state set and serves as the focused window.
    const QList<Case> cases = {
        {"plain", {}},
        {"maximized", {.maximizedVertically = true, .maximizedHorizontally = true}},
        {"tall", {.maximizedVertically = true}},
        {"wide", {.maximizedHorizontally = true}},
        {"full", {.fullScreen = true}},
        {"hidden", {.minimized = true}},
        {"elsewhere", {.workspace = 1}},
        {"everywhere", {.sticky = true}},
    };
    QStringList arguments{"--class", "notes,Notes"};
    // Each window is shifted by 40 and 30 pixels from the one before. The eighth opens at x = 60 +
    // 40 * 7 = 340 and ends at 740, well inside the 1440 pixels of the left monitor.
    for (qsizetype i = 0; i < cases.size(); ++i)
        arguments << "--title" << cases[i].title << "--geometry"
                  << QStringLiteral("400x300+%1+%2").arg(60 + 40 * i).arg(60 + 30 * i) << "--open"
                  << "1";
    auto c = client(arguments);
    ASSERT_NE(c, nullptr);
    const auto before = settled(c->windows());
    ASSERT_TRUE(before);
    const Display& left = display(true);
    const Display& right = display(false);
    // the user works in the plain window, which stays in view: hiding the focused window would hand the
    // focus on by itself
    ASSERT_EQ(desk->run({"xdotool", "windowactivate", "--sync", QString::number(c->windows()[0])}), 0);
    const auto focusBefore = rootValue(desk->display(), "_NET_ACTIVE_WINDOW");
    // Makes sure the activation took effect; otherwise the later focus check would compare with
    // some unrelated window.
    ASSERT_EQ(focusBefore, c->windows()[0]);
    const auto workspaceBefore = rootValue(desk->display(), "_NET_CURRENT_DESKTOP");

    Layout layout{Date{}, displays, {}};
    QHash<QUuid, WindowState> asked;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SavedWindow w = *scanned(*before, c->windows()[size_t(i)]);
        // A window that did not start out normal would make the undo check at the end meaningless.
        ASSERT_TRUE(w.state.isNormal()) << cases[i].title;
        // First moves the frame from the left monitor to the right one, then adapts it to the
        // state asked for, so the later comparison expects the frame that goes with a maximized or
        // full screen window.
        w.frame = right.fitting(right.placing(w.frame, left), cases[i].state);
        w.display = right.id;
        w.state = cases[i].state;
        // The state is later compared as a whole with the scanned one, so the first workspace has
        // to be named. "elsewhere" keeps its 1, and a sticky window is on no single workspace.
        if (!w.state.workspace && !w.state.sticky)
            w.state.workspace = 0;
        asked.insert(w.id, w.state);
        layout.windows.append(w);
    }

    const RestoreResult result = access->restore(layout, displays, *before, true, {});
    // Reports each window that was not placed with its own description, which tells more than a
    // count.
    for (const WindowOutcome& o : result.outcomes)
        EXPECT_TRUE(o.placed()) << o.describe().toStdString();
    const WindowAccess::Scan after = scan();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        const auto w = scanned(after, c->windows()[size_t(i)]);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->state, asked.value(w->id));
        EXPECT_TRUE(near(w->frame, layout.windows[i].frame))
            << text(w->frame) << " asked " << text(layout.windows[i].frame);
    }
    // Polled because the focus can settle a moment after the restore returns.
    EXPECT_TRUE(desk::Desk::waitUntil([&] {
        return rootValue(desk->display(), "_NET_ACTIVE_WINDOW") == focusBefore;
    })) << "the focus went to "
        << rootValue(desk->display(), "_NET_ACTIVE_WINDOW").value_or(0);
    EXPECT_EQ(rootValue(desk->display(), "_NET_CURRENT_DESKTOP"), workspaceBefore);

    // undo: back on the left, plain, on the first workspace, shown
    const RestoreResult back =
        access->restore(Layout{Date{}, displays, result.originals}, displays, after, true, {});
    // The originals of the first restore served as the layout of the second, so a window missing
    // there would show up as a lower count.
    EXPECT_EQ(back.placedIDs.size(), cases.size());
    const WindowAccess::Scan undone = scan();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        const auto w = scanned(undone, c->windows()[size_t(i)]);
        // Compared with the scan from before the first restore and not with the originals, so
        // wrong originals are noticed too.
        const auto was = scanned(*before, c->windows()[size_t(i)]);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->state, was->state);
        EXPECT_TRUE(near(w->frame, was->frame)) << text(w->frame) << " was " << text(was->frame);
    }
}

TEST_F(WindowAccessDesk, TransientDialogsAndDocksAreSkipped) {
    // --transient holds for every later window, so it comes last.
    auto c = client(
        {"--class", "notes,Notes", "--title",     "Main",    "--geometry", "400x300+100+100", "--open", "1",
         "--type",  "dock",        "--title",     "Dock",    "--geometry", "200x20+600+0",    "--open", "1",
         "--type",  "dialog",      "--title",     "Find",    "--geometry", "300x200+300+200", "--open", "1",
         "--type",  "none",        "--transient", "--title", "Child",      "--open",          "1"});
    ASSERT_NE(c, nullptr);
    // Waits for the main window alone: the other three are expected to be missing, and waiting for
    // them would end in a timeout.
    const auto now = settled({c->windows()[0]});
    ASSERT_TRUE(now);
    QStringList titles;
    for (const SavedWindow& w : now->windows)
        if (w.app == QStringLiteral("Notes"))
            titles.append(w.title);
    EXPECT_EQ(titles, QStringList{"Main"});
    // Starts at 1 because window 0 is "Main". Looking them up by X id also catches a window
    // scanned under another application name.
    for (size_t i = 1; i < c->windows().size(); ++i)
        EXPECT_FALSE(scanned(*now, c->windows()[i])) << "window " << i;
}

TEST_F(WindowAccessDesk, AWindowOffEveryMonitorIsSkippedAndKeepsItsId) {
    auto c = client({"--class", "notes,Notes", "--geometry", "400x300+100+100", "--open", "1", "--geometry",
                     "400x300+600+150", "--open", "1"});
    ASSERT_NE(c, nullptr);
    const quint32 away = c->windows()[0];
    const quint32 stays = c->windows()[1];
    const auto before = settled(c->windows());
    ASSERT_TRUE(before);
    const SavedWindow original = *scanned(*before, away);

    const Rect offDesk{5000, 100, 400, 300}; // the desk is 3360 wide
    std::optional<Rect> frame;
    // Reads the frame through the earlier handles, since a scan would no longer list a window that
    // is off the monitors. The last frame read stays in the outer variable for the decision below.
    const auto movedOff = [&] {
        frame = access->readFrame(before->handles, original.id);
        return frame && frame->x >= 3360;
    };
    // Through the product's move first; should the window manager keep that on the desk, as a client's
    // own request.
    ASSERT_TRUE(access->move(before->handles, original.id, offDesk));
    if (!desk::Desk::waitUntil(movedOff, 1000)) {
        ASSERT_EQ(desk->run({"xdotool", "windowmove", QString::number(away), "5000", "100"}), 0);
        // The result is not needed, because the test decides by the frame that was last read.
        desk::Desk::waitUntil(movedOff, 1000);
    }
    ASSERT_TRUE(frame);
    // True while any part of the window's width is still on the desk: at x = 2960 and 400 wide it
    // ends at 3360 and is kept on the desk. Only x matters, as the move went sideways.
    if (frame->x + frame->width > 0 && frame->x < 3360)
        GTEST_SKIP() << "the window manager refuses to place a window off the desk: moved to x = 5000 (by "
                        "the product and by xdotool), it stayed at "
                     << text(*frame);

    // Sees the desk while the window is away, so the id checked at the end must survive a scan
    // that did not contain the window.
    const WindowAccess::Scan off = scan();
    EXPECT_FALSE(scanned(off, away));
    const auto other = scanned(off, stays);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->id, scanned(*before, stays)->id);

    // Moves by the handles of the first scan, which must still reach the window although a newer
    // scan left it out.
    ASSERT_TRUE(access->move(before->handles, original.id, original.frame));
    std::optional<SavedWindow> back;
    EXPECT_TRUE(desk::Desk::waitUntil([&] { return (back = scanned(scan(), away)).has_value(); }));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, original.id);
    EXPECT_TRUE(near(back->frame, original.frame)) << text(back->frame);
}

TEST_F(WindowAccessDesk, AWindowOnNoneOfTheGivenDisplaysIsSkippedAndKeepsItsId) {
    auto c = client({"--class", "notes,Notes", "--geometry", "400x300+100+100", "--open", "1", "--geometry",
                     "400x300+1700+150", "--open", "1"});
    ASSERT_NE(c, nullptr);
    const quint32 onPrimary = c->windows()[0];
    const quint32 onSecondary = c->windows()[1];
    const auto before = settled(c->windows());
    ASSERT_TRUE(before);
    // At x = 1700 the window starts beyond the 1440 pixels of the primary monitor. If it were
    // elsewhere, leaving out the secondary display would prove nothing.
    ASSERT_EQ(scanned(*before, onSecondary)->display, display(false).id);

    // The secondary monitor left out: its window lies off every display the scan knows.
    const WindowAccess::Scan primaryOnly = access->scan({display(true)}, {});
    EXPECT_FALSE(scanned(primaryOnly, onSecondary));
    const auto kept = scanned(primaryOnly, onPrimary);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, scanned(*before, onPrimary)->id);

    // The full list of displays is used again. The id must be the old one, though the scan in
    // between skipped the window.
    const auto back = scanned(scan(), onSecondary);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, scanned(*before, onSecondary)->id);
}

TEST_F(WindowAccessDesk, ScansStayWholeWhileAClientChurnsWindows) {
    auto steady = client({"--class", "notes,Notes", "--geometry", "400x300+100+100", "--open", "2"});
    ASSERT_NE(steady, nullptr);
    // The reference ids are taken before the churning client starts, so they come from a quiet
    // desk.
    const auto before = settled(steady->windows());
    ASSERT_TRUE(before);
    auto churner =
        client({"--class", "churn,Churn", "--geometry", "200x150+700+400", "--open", "1", "--churn"});
    ASSERT_NE(churner, nullptr);

    // Repeated because windows that open and close can interfere at different moments of a scan.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("scan " + std::to_string(round));
        QElapsedTimer timer;
        timer.start();
        const WindowAccess::Scan now = scan();
        // In milliseconds, and far above a normal scan: it catches a scan that hangs on windows
        // that vanish.
        EXPECT_LT(timer.elapsed(), 5000);
        // An application that only shares the desk with the churning one must not be counted as
        // failed.
        EXPECT_FALSE(now.failedApps.contains(QStringLiteral("Notes")));
        for (quint32 xid : steady->windows()) {
            const auto w = scanned(now, xid);
            ASSERT_TRUE(w) << "window " << xid;
            EXPECT_EQ(w->id, scanned(*before, xid)->id);
        }
        // A window without a handle could be saved but never moved, so the two parts of a scan
        // have to agree even when windows come and go.
        for (const SavedWindow& w : now.windows)
            EXPECT_TRUE(now.handles.contains(w.id));
    }
    // Signal 0 delivers nothing and only tests that the process exists. Had the client ended
    // early, the scans would have run on a quiet desk.
    EXPECT_EQ(::kill(churner->pid(), 0), 0) << "the churning client ended early";
}

// Three windows of one application, one on the secondary monitor and one with a border.
class WindowAccessDeskRestore : public WindowAccessDesk {
protected:
    void SetUp() override {
        WindowAccessDesk::SetUp();
        if (HasFatalFailure())
            return;
        notes = client({"--class",    "notes,Notes",
                        "--title",    "One",
                        "--role",     "one",
                        "--geometry", "400x300+60+60",
                        "--open",     "1",
                        "--title",    "Two",
                        "--role",     "two",
                        "--geometry", "500x350+1600+120",
                        "--open",     "1",
                        "--title",    "Three",
                        "--role",     "three",
                        "--border",   "3",
                        "--geometry", "300x250+700+350",
                        "--open",     "1"});
        ASSERT_NE(notes, nullptr);
        const auto first = settled(notes->windows());
        ASSERT_TRUE(first);
        // Appended in the order of the client's windows, so index i means the same window in
        // saved, in the targets and in framesNow().
        for (quint32 xid : notes->windows())
            saved.append(*scanned(*first, xid));
        layout = Layout{clock.now(), displays, saved};
    }

    // Moves the windows to `targets` (in the order of the client's windows) and waits until a scan shows
    // them there; their frames as scanned.
    QList<Rect> moveTo(const QList<Rect>& targets) {
        // The handles come from a new scan while the ids come from the saved windows, which works
        // only because ids stay the same between scans.
        const WindowAccess::Scan now = scan();
        for (qsizetype i = 0; i < targets.size(); ++i)
            EXPECT_TRUE(access->move(now.handles, saved[i].id, targets[i]));
        QList<Rect> frames;
        EXPECT_TRUE(desk::Desk::waitUntil([&] {
            frames = framesNow();
            // With a window missing, the positions would shift and the frames would be compared
            // with the wrong targets.
            if (frames.size() != targets.size())
                return false;
            for (qsizetype i = 0; i < targets.size(); ++i)
                if (!near(frames[i], targets[i]))
                    return false;
            return true;
        })) << "windows did not reach their targets";
        return frames;
    }

    // The frames of the three windows in a new scan, in the order of the client's windows; fewer when
    // one is not scanned.
    QList<Rect> framesNow() {
        const WindowAccess::Scan now = scan();
        QList<Rect> frames;
        for (quint32 xid : notes->windows())
            if (const auto w = scanned(now, xid))
                frames.append(w->frame);
        return frames;
    }

    // Waits for the three windows to be near `expected`, and reports any that are not.
    void expectFrames(const QList<Rect>& expected, double tolerance = 2) {
        // Holds the frames of the last poll. The result of the wait is ignored, as the checks
        // below repeat the comparison and say which window is off and by how much.
        QList<Rect> frames;
        desk::Desk::waitUntil([&] {
            frames = framesNow();
            if (frames.size() != expected.size())
                return false;
            for (qsizetype i = 0; i < expected.size(); ++i)
                if (!near(frames[i], expected[i], tolerance))
                    return false;
            return true;
        });
        // Ends only this helper when it fails; the calling test goes on.
        ASSERT_EQ(frames.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(near(frames[i], expected[i], tolerance))
                << "window " << i << ": " << text(frames[i]) << ", expected " << text(expected[i]);
    }

    QList<Rect> savedFrames() const {
        QList<Rect> frames;
        for (const SavedWindow& w : saved)
            frames.append(w.frame);
        return frames;
    }

    // The second target takes "Two" from the secondary monitor to the primary one and the third
    // takes "Three" the other way, so a restore has to cross the monitors in both directions.
    // Sizes differ from the saved ones as well.
    const QList<Rect> elsewhere{{200, 420, 450, 280}, {900, 150, 350, 300}, {1800, 500, 600, 400}};
    std::unique_ptr<desk::Client> notes;
    QList<SavedWindow> saved;
    Layout layout;
};

TEST_F(WindowAccessDeskRestore, RestoresALayoutAndUndoesIt) {
    const QList<Rect> moved = moveTo(elsewhere);
    ASSERT_EQ(moved.size(), 3);

    // A fresh scan goes in, so the restore starts from the moved windows and its originals are the
    // frames to go back to.
    const RestoreResult restored = access->restore(layout, displays, scan(), false, {});
    EXPECT_EQ(restored.message(), QStringLiteral("3 windows in place."));
    EXPECT_EQ(restored.placedIDs.size(), 3);
    ASSERT_EQ(restored.originals.size(), 3);
    expectFrames(savedFrames());

    // The originals have the shape of a layout's windows, so undo is simply another restore. It
    // passes true for the flag that is false when a saved layout is restored.
    const Layout undo{clock.now(), displays, restored.originals};
    const RestoreResult undone = access->restore(undo, displays, scan(), true, {});
    EXPECT_EQ(undone.message(), QStringLiteral("3 windows in place."));
    // Compares with the frames as scanned after the move, not with the targets, because the window
    // manager may have adjusted them slightly.
    expectFrames(moved);
}

TEST_F(WindowAccessDeskRestore, RepeatedRestoresDoNotDrift) {
    ASSERT_EQ(moveTo(elsewhere).size(), 3);

    QList<Rect> afterFirst;
    // The second and third rounds restore windows that are already in place, and these must still
    // count as placed.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("restore " + std::to_string(round + 1));
        const RestoreResult restored = access->restore(layout, displays, scan(), false, {});
        EXPECT_EQ(restored.message(), QStringLiteral("3 windows in place."));
        expectFrames(savedFrames());
        if (round == 0)
            afterFirst = framesNow();
    }
    ASSERT_EQ(afterFirst.size(), 3);
    const QList<Rect> afterThird = framesNow();
    // Compared exactly, because the tolerance of 2 would hide a slow drift: one pixel per restore
    // adds up to 2 between the first and the third. The window with a border of 3 makes an error
    // in the frame arithmetic more likely to show.
    EXPECT_EQ(afterThird, afterFirst);
}

} // namespace

} // namespace quillamore
