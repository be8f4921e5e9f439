/*
 * Drives one WindowAccess through scan, restore, place and single moves, with fakes standing in
 * for the accessibility tree, the list of running applications and the clock. A test fills the
 * fakes, and a scan turns them into saved windows plus a handle table that maps ids to elements.
 * That scan, or its table, is then handed to the later steps. The fakes also count attribute reads
 * and record move requests, so the tests can check what was asked of a window as well as what came
 * back. Ids are remembered between scans, so tests that compare them must scan through the same
 * fixture object.
 */
#include "desktop/WindowAccess.h"

#include "support/FakeAccessibility.h"
#include "support/FakeClock.h"
#include "support/FakeWorkspace.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillamore {

namespace {

using Moves = FakeAccessibility::Moves;

// The second rectangle leaves out the top 25 units of the first: 25 + 875 = 900, so both end at
// the same bottom edge.
const Display builtIn{QStringLiteral("A0000000-0000-5000-8000-000000000001"), QStringLiteral("Built-in"),
                      Rect{0, 0, 1440, 900}, Rect{0, 25, 1440, 875}, true};
// Starts at x 1440, exactly where the built-in display ends, and runs from y -180 to 900, so the
// two share an edge and their bottoms line up. The negative origin keeps coordinates above zero
// from being taken for granted.
const Display studio{QStringLiteral("B0000000-0000-5000-8000-000000000002"), QStringLiteral("Studio"),
                     Rect{1440, -180, 1920, 1080}, Rect{1440, -180, 1920, 1080}, false};
const QList<Display> desk{builtIn, studio};

// The window tree in desk.json must use this pid too, because the scan test looks up the element
// of its first window under it.
constexpr qint32 notesPid = 201;
constexpr qint32 termPid = 202;

// Answers true from the nth question on (1-based); counts the questions.
struct CancelAt {
    // Left at 0, the very first question is already answered with true, since 1 >= 0.
    int at = 0;
    // Held through a shared pointer so that copies of this callable go on with one count, and so
    // that the const call operator can still raise it.
    std::shared_ptr<int> asked = std::make_shared<int>(0);
    // Counts first and compares after. With at = 6 the first five questions get false, the sixth
    // gets true, and so does any later one.
    bool operator()() const { return ++*asked >= at; }
};

// GoogleTest builds a new fixture for each test, so ids, read counts and scripted replies never
// leak from one test into the next.
class WindowAccessTest : public testing::Test {
protected:
    // An application has to be known to both fakes: the workspace lists it as running, and the
    // accessibility side holds its windows. The returned element is what a test needs to script
    // the application's own replies, such as its window list.
    Element addApp(qint32 pid, const std::optional<QString>& bundle,
                   int policy = RunningApplication::regular) {
        workspace.addApplication(RunningApplication{pid, policy, bundle, bundle});
        return accessibility.addApplication(pid);
    }
    // The default frame lies wholly on the built-in display (100 + 800 = 900 of 1440 across, 100 +
    // 600 = 700 of 900 down), so position and size give a scan no reason to drop the window. Tests
    // keep the returned element to find the window's id later.
    Element addWindow(qint32 pid, const QString& title, Rect frame = {100, 100, 800, 600}) {
        FakeAccessibility::WindowSpec spec;
        spec.frame = frame;
        spec.title = title;
        return accessibility.addWindow(pid, spec);
    }
    // Scans against the fixed two-display desk. Without an argument the cancel function is empty,
    // so the scan runs to its end.
    WindowAccess::Scan scan(const Cancelled& cancelled = {}) { return access.scan(desk, cancelled); }
    // Searches the handle table backwards, from element to id. Tests know their windows by
    // element, while the ids are made up by the scan.
    static QUuid idOf(const WindowAccess::Scan& s, const Element& element) { return s.handles.key(element); }
    // Keeps the order of the scan, so comparing with a list checks the order of windows as well as
    // their presence.
    static QStringList titles(const WindowAccess::Scan& s) {
        QStringList result;
        for (const SavedWindow& w : s.windows)
            result.append(w.title);
        return result;
    }

    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    FakeClock clock;
    // Declared last because it is built from the three fakes above: members are constructed in
    // declaration order and destroyed in reverse, so the fakes outlive it.
    WindowAccess access{accessibility, workspace, clock};
};

// No scan runs here, so the timeout has to be in place as soon as the fixture is built.
TEST_F(WindowAccessTest, SetsTheGlobalMessagingTimeout) {
    EXPECT_FLOAT_EQ(accessibility.globalTimeout(), 0.35f);
}

TEST_F(WindowAccessTest, ScansOnlyStandardWindowsOfOrdinaryApplications) {
    // Fills both fakes from the JSON tree and returns the window elements by pid, in order, so
    // that the handle table can be checked against them further down.
    const auto elements = Fixtures::loadWindowTree(Fixtures::load(QStringLiteral("desktop/desk.json")),
                                                   workspace, accessibility);
    const WindowAccess::Scan s = scan();

    // dialogs, the program's own, panels and windows of no class stay out; minimized and full-screen
    // windows come with their state
    ASSERT_EQ(s.windows.size(), 4);
    const SavedWindow& shopping = s.windows[0];
    EXPECT_EQ(shopping.app, QStringLiteral("notes"));
    EXPECT_EQ(shopping.title, QStringLiteral("Shopping"));
    EXPECT_EQ(shopping.identifier, QStringLiteral("main"));
    EXPECT_EQ(shopping.display, builtIn.id);
    EXPECT_EQ(shopping.frame, (Rect{100, 100, 800, 600}));
    EXPECT_EQ(s.windows[1].title, QStringLiteral("Ideas"));
    EXPECT_EQ(s.windows[1].display, studio.id);
    EXPECT_NE(shopping.id, s.windows[1].id);
    EXPECT_TRUE(shopping.state.isNormal());
    EXPECT_EQ(s.windows[2].title, QStringLiteral("shell"));
    EXPECT_TRUE(s.windows[2].state.minimized);
    EXPECT_EQ(s.windows[3].title, QStringLiteral("video"));
    EXPECT_TRUE(s.windows[3].state.fullScreen);
    // One handle for each window in the result: a window that was turned away gets none, so later
    // steps cannot reach it through this scan.
    EXPECT_EQ(s.handles.size(), 4);
    EXPECT_EQ(s.handles.value(shopping.id), elements[notesPid][0]);
    EXPECT_TRUE(s.failedApps.isEmpty());

    // the program itself, an accessory and an application without a class are never asked
    for (qint32 pid : {FakeWorkspace::ownPid, 202, 203})
        EXPECT_EQ(accessibility.reads(Element{Element::Kind::application, pid, 0}, ax::windows), 0) << pid;
}

// One window bent by a script, and what the scan should make of it. The cases are filled in by
// position, so the order of the members matters, and a case that sets a late member has to pass
// something for those before it.
struct WindowCase {
    const char* name;
    std::function<void(FakeAccessibility&, const Element&)> script;
    bool included;
    // The defaults from here on describe the untouched window that the test builds, so an included
    // case spells out what its script changes. For a window left out, title, identifier and state
    // are not compared, which is why those cases pass empty braces.
    QString title = QStringLiteral("Report");
    QString identifier = QStringLiteral("doc");
    QStringList unread = {}; // later checks that must not be asked once this one decided
    // Among the cases, cannotComplete on the subrole, state, position or size sets this, while
    // noValue on the subrole or invalidElement on the position just drops the window. On the
    // identifier, cannotComplete does neither: the window stays, with an empty identifier.
    bool appUnread = false;  // the window did not answer: its application counts as not read
    WindowState state = {};
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

// An error reply with an empty payload, for scripting an attribute that gives no value.
ax::Reply fail(ax::Error error) {
    return ax::Reply{error, std::monostate{}};
}
// Wraps a value in the type for unexpected content, so that a case can have an attribute that is
// present and read without error, yet is not the text, point or state the scan looks for.
ax::AnyValue other(QVariant v) {
    return ax::Other{std::move(v)};
}

class WindowChecksTest : public WindowAccessTest, public testing::WithParamInterface<WindowCase> {};

// The script runs after the window exists and before the one scan, so that scan meets the changed
// replies from its first question on.
TEST_P(WindowChecksTest, AppliesTheChecksInOrder) {
    const WindowCase& c = GetParam();
    addApp(notesPid, QStringLiteral("notes"));
    FakeAccessibility::WindowSpec spec;
    spec.frame = {100, 100, 800, 600};
    spec.title = QStringLiteral("Report");
    spec.identifier = QStringLiteral("doc");
    const Element window = accessibility.addWindow(notesPid, spec);
    c.script(accessibility, window);

    const WindowAccess::Scan s = scan();

    // Asserted rather than expected, because the checks below index the first window and must not
    // run on an empty list.
    ASSERT_EQ(s.windows.size(), c.included ? 1 : 0);
    // Failed applications are listed by class, not by pid or window, so one unanswered window
    // marks its whole application.
    EXPECT_EQ(s.failedApps.contains(QStringLiteral("notes")), c.appUnread);
    if (c.included) {
        EXPECT_EQ(s.windows[0].title, c.title);
        EXPECT_EQ(s.windows[0].identifier, c.identifier);
        EXPECT_EQ(s.windows[0].state, c.state);
    }
    // This is what proves the order: once a check has decided against the window, the attributes
    // of the later checks must show no reads at all.
    for (const QString& attribute : c.unread)
        EXPECT_EQ(accessibility.reads(window, attribute), 0) << attribute.toStdString();
}

// The subrole is read first, so a window rejected there must leave all of these unread.
const QStringList afterSubrole{ax::windowState, ax::position, ax::size, ax::identifier, ax::title};
// Position and size are missing here because they had to be read, at least in part, to reach the
// decision.
const QStringList afterFrame{ax::identifier, ax::title};

// The frame cases probe the borders of the rules. One zero side is enough to drop a window, as
// with 300 by 0. A frame at x -300 that is 300 wide ends at 0 and merely touches the built-in
// display, so it is out; at 600 wide it reaches x 300, overlaps, and is in. A position of the
// wrong type ends the checks before the size is read. The case names become part of the test
// names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Scan, WindowChecksTest,
    testing::Values(
        WindowCase{"plain", [](auto&, auto&) {}, true},
        WindowCase{"dialog",
                   [](auto& a, auto& w) { a.setValue(w, ax::subrole, QStringLiteral("AXDialog")); },
                   false,
                   {},
                   {},
                   afterSubrole},
        WindowCase{"noSubrole",
                   [](auto& a, auto& w) { a.setReply(w, ax::subrole, fail(ax::Error::noValue)); },
                   false,
                   {},
                   {},
                   afterSubrole},
        WindowCase{"subroleNotText",
                   [](auto& a, auto& w) { a.setValue(w, ax::subrole, other(1)); },
                   false,
                   {},
                   {},
                   afterSubrole},
        WindowCase{"minimized",
                   [](auto& a, auto& w) { a.setValue(w, ax::windowState, WindowState{.minimized = true}); },
                   true,
                   QStringLiteral("Report"),
                   QStringLiteral("doc"),
                   {},
                   false,
                   WindowState{.minimized = true}},
        WindowCase{"fullScreen",
                   [](auto& a, auto& w) { a.setValue(w, ax::windowState, WindowState{.fullScreen = true}); },
                   true,
                   QStringLiteral("Report"),
                   QStringLiteral("doc"),
                   {},
                   false,
                   WindowState{.fullScreen = true}},
        WindowCase{"maximizedOnWorkspace2",
                   [](auto& a, auto& w) {
                       // Several members are set together because the test compares whole states:
                       // a scan that passed on the maximized flags but lost the workspace would
                       // fail here.
                       a.setValue(w, ax::windowState,
                                  WindowState{.maximizedVertically = true,
                                              .maximizedHorizontally = true,
                                              .workspace = 1});
                   },
                   true,
                   QStringLiteral("Report"),
                   QStringLiteral("doc"),
                   {},
                   false,
                   WindowState{.maximizedVertically = true, .maximizedHorizontally = true, .workspace = 1}},
        // a state that cannot be read is a plain window's; one the window did not answer leaves its
        // application unread, so nothing is taken for a plain window that was not
        WindowCase{"stateUnreadable",
                   [](auto& a, auto& w) { a.setReply(w, ax::windowState, fail(ax::Error::noValue)); }, true},
        WindowCase{"stateNotAState", [](auto& a, auto& w) { a.setValue(w, ax::windowState, other(1)); },
                   true},
        WindowCase{"stateUnanswered",
                   [](auto& a, auto& w) { a.setReply(w, ax::windowState, fail(ax::Error::cannotComplete)); },
                   false,
                   {},
                   {},
                   {ax::position, ax::size, ax::identifier, ax::title},
                   true},
        WindowCase{
            "zeroSize", [](auto& a, auto& w) { a.setFrame(w, {100, 100, 0, 0}); }, false, {}, {}, afterFrame},
        WindowCase{"zeroHeight", [](auto& a, auto& w) { a.setFrame(w, {100, 100, 300, 0}); }, false},
        WindowCase{"sizeUnreadable",
                   [](auto& a, auto& w) { a.setReply(w, ax::size, fail(ax::Error::cannotComplete)); },
                   false,
                   {},
                   {},
                   afterFrame,
                   true},
        WindowCase{"positionUnreadable",
                   [](auto& a, auto& w) { a.setReply(w, ax::position, fail(ax::Error::cannotComplete)); },
                   false,
                   {},
                   {},
                   afterFrame,
                   true},
        WindowCase{"subroleUnanswered",
                   [](auto& a, auto& w) { a.setReply(w, ax::subrole, fail(ax::Error::cannotComplete)); },
                   false,
                   {},
                   {},
                   afterSubrole,
                   true},
        WindowCase{"positionGone",
                   [](auto& a, auto& w) { a.setReply(w, ax::position, fail(ax::Error::invalidElement)); },
                   false,
                   {},
                   {},
                   afterFrame},
        WindowCase{"positionNotWrapped",
                   [](auto& a, auto& w) { a.setValue(w, ax::position, other(5)); },
                   false,
                   {},
                   {},
                   {ax::size, ax::identifier, ax::title}},
        WindowCase{"positionHoldsASize",
                   [](auto& a, auto& w) { a.setValue(w, ax::position, ax::Value{ax::Size{1, 1}}); }, false},
        WindowCase{"offEveryDisplay",
                   [](auto& a, auto& w) { a.setFrame(w, {5000, 5000, 300, 200}); },
                   false,
                   {},
                   {},
                   afterFrame},
        WindowCase{"touchingAnEdgeOnly", [](auto& a, auto& w) { a.setFrame(w, {-300, 0, 300, 200}); }, false},
        WindowCase{"partlyOff", [](auto& a, auto& w) { a.setFrame(w, {-300, 0, 600, 200}); }, true},
        WindowCase{"noTitle", [](auto& a, auto& w) { a.setReply(w, ax::title, fail(ax::Error::noValue)); },
                   true, QString(), QStringLiteral("doc")},
        WindowCase{"titleNotText", [](auto& a, auto& w) { a.setValue(w, ax::title, other(3)); }, true,
                   QString(), QStringLiteral("doc")},
        WindowCase{"identifierTimesOut",
                   [](auto& a, auto& w) { a.setReply(w, ax::identifier, fail(ax::Error::cannotComplete)); },
                   true, QStringLiteral("Report"), QString()}),
    [](const testing::TestParamInfo<WindowCase>& p) { return std::string(p.param.name); });

// One reply to the question for an application's windows. It replaces the list alone; the window
// itself stays in the fake and can come back later.
struct WindowListCase {
    const char* name;
    ax::Reply reply;
    // Stands for two results that go together: the application is reported as failed, and its ids
    // survive.
    bool failed;
};

void PrintTo(const WindowListCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowListTest : public WindowAccessTest, public testing::WithParamInterface<WindowListCase> {};

// An application whose list cannot be read is reported and keeps its ids; an empty list is no failure
// and forgets them.
TEST_P(WindowListTest, UnreadableListKeepsIds) {
    const WindowListCase& c = GetParam();
    const Element app = addApp(notesPid, QStringLiteral("notes"));
    const Element window = addWindow(notesPid, QStringLiteral("Report"));
    // This first scan has to succeed, because it hands out the id whose survival is tested below.
    const QUuid first = idOf(scan(), window);

    accessibility.setReply(app, ax::windows, c.reply);
    const WindowAccess::Scan during = scan();
    EXPECT_TRUE(during.windows.isEmpty());
    EXPECT_EQ(during.failedApps.contains(QStringLiteral("notes")), c.failed);

    // Brings the real list back with the same element in it, so a changed id can come only from
    // what the scan in between forgot.
    accessibility.clearReply(app, ax::windows);
    const QUuid after = idOf(scan(), window);
    // Covers both directions in one line. For emptyList, failed is false, so the ids must differ;
    // for the other cases they must be equal.
    EXPECT_EQ(after == first, c.failed);
}

// A success reply does not count as an answer by itself: without a value, or with text in place of
// a list, it is treated like an error. Of these replies, just the real but empty list is believed.
INSTANTIATE_TEST_SUITE_P(
    Scan, WindowListTest,
    testing::Values(WindowListCase{"timesOut", fail(ax::Error::cannotComplete), true},
                    WindowListCase{"fails", fail(ax::Error::invalidElement), true},
                    WindowListCase{"noValue", ax::Reply{ax::Error::success, std::monostate{}}, true},
                    WindowListCase{"notAList", ax::Reply{ax::Error::success, QStringLiteral("windows")},
                                   true},
                    WindowListCase{"emptyList", ax::Reply{ax::Error::success, QList<Element>{}}, false}),
    [](const testing::TestParamInfo<WindowListCase>& p) { return std::string(p.param.name); });

// A busy server that cannot list the applications has not closed them: the scan fails as a whole, every
// id stays, and the runs over it say why nothing moved.
TEST_F(WindowAccessTest, UnreadableApplicationListFailsTheWholeScan) {
    addApp(notesPid, QStringLiteral("notes"));
    const Element window = addWindow(notesPid, QStringLiteral("Report"));
    const WindowAccess::Scan before = scan();
    const QUuid first = idOf(before, window);
    // Built from a good scan, so it holds the live ids and a restore would have no trouble pairing
    // the window.
    Layout layout{clock.now(), desk, before.windows};
    // Moves the saved frame away from the live one. If both were at (100, 100), an unmoved window
    // at the end would prove nothing.
    layout.windows[0].frame = Rect{200, 200, 800, 600};

    workspace.setApplicationsFailing(true);
    const WindowAccess::Scan during = scan();
    EXPECT_TRUE(during.failed);
    EXPECT_TRUE(during.windows.isEmpty());
    EXPECT_EQ(access.restore(layout, desk, during, false, {}).message(), WindowAccess::unreadable());
    // Unlike restore, place is handed no scan, so it has to run into the unreadable list by itself
    // and still give the same message.
    EXPECT_EQ(
        access
            .place(FocusedWindow{window, QStringLiteral("Notes")}, studio, QStringLiteral("Studio"), desk, {})
            .message(),
        WindowAccess::unreadable());
    EXPECT_EQ(accessibility.frameOf(window), (Rect{100, 100, 800, 600}));

    workspace.setApplicationsFailing(false);
    const WindowAccess::Scan after = scan();
    EXPECT_FALSE(after.failed);
    EXPECT_EQ(idOf(after, window), first);
}

TEST_F(WindowAccessTest, IdsLiveAsLongAsTheApplication) {
    addApp(notesPid, QStringLiteral("notes"));
    const Element window = addWindow(notesPid, QStringLiteral("Report"));
    const Element other = addWindow(notesPid, QStringLiteral("Draft"));

    const WindowAccess::Scan first = scan();
    const WindowAccess::Scan second = scan();
    EXPECT_EQ(idOf(second, window), idOf(first, window));
    EXPECT_EQ(idOf(second, other), idOf(first, other));
    EXPECT_NE(idOf(first, window), idOf(first, other));

    // kept while minimised, and while it answers nothing useful
    accessibility.setValue(window, ax::windowState, WindowState{.minimized = true});
    EXPECT_EQ(idOf(scan(), window), idOf(first, window));
    // The window now fails the subrole check and drops out of the result, but its application
    // still lists it. Its id must therefore be kept, as the scan after the next change shows.
    accessibility.setValue(window, ax::subrole, QStringLiteral("AXUnknown"));
    EXPECT_EQ(titles(scan()), QStringList{QStringLiteral("Draft")});
    accessibility.setValue(window, ax::subrole, ax::standardWindow);
    EXPECT_EQ(idOf(scan(), window), idOf(first, window));

    // quit and start again: new windows, new ids
    accessibility.quit(notesPid);
    // Both fakes have to forget the application, or the next scan would still find it listed as
    // running.
    workspace.removeApplication(notesPid);
    // This scan in between matters: the application comes back under the same pid, and a scan that
    // no longer sees it is what lets the old ids be dropped first.
    EXPECT_TRUE(scan().windows.isEmpty());
    addApp(notesPid, QStringLiteral("notes"));
    const Element again = addWindow(notesPid, QStringLiteral("Report"));
    const WindowAccess::Scan restarted = scan();
    ASSERT_EQ(restarted.windows.size(), 1);
    EXPECT_NE(idOf(restarted, again), idOf(first, window));
}

TEST_F(WindowAccessTest, ApplicationsThatStopBeingCandidatesLoseTheirIds) {
    addApp(notesPid, QStringLiteral("notes"));
    const Element window = addWindow(notesPid, QStringLiteral("Report"));
    const QUuid first = idOf(scan(), window);

    // it turns into an accessory for one scan: its entry is pruned
    workspace.setRunningApplications(
        {RunningApplication{notesPid, RunningApplication::accessory, QStringLiteral("notes"), std::nullopt}});
    // The workspace entry alone has changed; the accessibility side still holds the same window
    // element. A new id afterwards therefore shows that the remembered entry was dropped, not that
    // the window is another one.
    EXPECT_TRUE(scan().windows.isEmpty());
    workspace.setRunningApplications(
        {RunningApplication{notesPid, RunningApplication::regular, QStringLiteral("notes"), std::nullopt}});
    EXPECT_NE(idOf(scan(), window), first);

    // likewise when the program itself owns the pid
    const QUuid second = idOf(scan(), window);
    // The application stays regular and listed. Sharing its pid with the program is the one thing
    // that now rules it out.
    workspace.setProcessIdentifier(notesPid);
    EXPECT_TRUE(scan().windows.isEmpty());
    workspace.setProcessIdentifier(FakeWorkspace::ownPid);
    EXPECT_NE(idOf(scan(), window), second);
}

TEST_F(WindowAccessTest, ApplicationWithoutClassIsNeitherScannedNorFailed) {
    addApp(notesPid, std::nullopt);
    addWindow(notesPid, QStringLiteral("Report"));
    const WindowAccess::Scan s = scan();
    EXPECT_TRUE(s.windows.isEmpty());
    EXPECT_TRUE(s.failedApps.isEmpty());
    // Without arguments this counts the reads of all elements, so not even the window list may
    // have been asked for.
    EXPECT_EQ(accessibility.reads(), 0);
}

TEST_F(WindowAccessTest, CancelledScanKeepsWhatItHasAndLeavesTheCacheOfTheCutWalk) {
    addApp(notesPid, QStringLiteral("notes"));
    addWindow(notesPid, QStringLiteral("Report"));
    addApp(termPid, QStringLiteral("term"));
    addWindow(termPid, QStringLiteral("shell"));
    const Element second = addWindow(termPid, QStringLiteral("top"));
    // A complete scan first, so that an id for the last window of the second application is on
    // record before a walk is cut short of it.
    const QUuid before = idOf(scan(), second);

    // questions: notes (1), Report (2), after notes (3), term (4), shell (5), top (6)
    const WindowAccess::Scan cut = scan(CancelAt{6});
    // The sixth question comes just before top and gets true, so the two windows already taken are
    // kept and top is missing.
    EXPECT_EQ(titles(cut), (QStringList{QStringLiteral("Report"), QStringLiteral("shell")}));
    // Had the cut walk stored the windows it got as far as seeing, top would have been forgotten
    // and would get a new id here.
    EXPECT_EQ(idOf(scan(), second), before);

    // cancelled after the first application: only its windows
    const WindowAccess::Scan afterFirst = scan(CancelAt{4});
    // The fourth question is the one asked for term itself, so none of its windows are looked at.
    EXPECT_EQ(titles(afterFirst), QStringList{QStringLiteral("Report")});

    // The earlier scans have read plenty, so the counts start again before the check that a scan
    // cancelled at once reads nothing.
    accessibility.resetCounts();
    EXPECT_TRUE(scan(CancelAt{1}).windows.isEmpty());
    EXPECT_EQ(accessibility.reads(), 0);
}

// What move answers and where the window ends up are kept apart, because a window can accept the
// requests and still stay put or take another size.
struct MoveCase {
    const char* name;
    std::function<void(FakeAccessibility&, const Element&)> script;
    bool accepted;
    Rect after;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveStepTest : public WindowAccessTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveStepTest, SendsPositionSizePosition) {
    const MoveCase& c = GetParam();
    addApp(notesPid, QStringLiteral("notes"));
    const Element window = addWindow(notesPid, QStringLiteral("Report"), {100, 100, 800, 600});
    c.script(accessibility, window);
    const WindowAccess::Scan s = scan();
    const QUuid id = idOf(s, window);

    // Differs from the starting frame in all four numbers, so each refused or limited part shows
    // in the frame read back.
    const Rect target{1500, 20, 1000, 700};
    EXPECT_EQ(access.move(s.handles, id, target), c.accepted);
    // Reads the live frame again through the handle; this, and not the answer of move, tells where
    // the window is.
    EXPECT_EQ(access.readFrame(s.handles, id), std::optional<Rect>(c.after));

    const QList<FakeAccessibility::SetRequest> sets = accessibility.sets();
    // Holds for the refusing cases too: a refused request does not stop the ones after it, and the
    // fake records what was sent whether or not it was obeyed.
    ASSERT_EQ(sets.size(), 3);
    const QStringList order{sets[0].attribute, sets[1].attribute, sets[2].attribute};
    EXPECT_EQ(order, (QStringList{ax::position, ax::size, ax::position}));
    EXPECT_EQ(sets[0].value, (ax::Value{ax::Point{1500, 20}}));
    EXPECT_EQ(sets[1].value, (ax::Value{ax::Size{1000, 700}}));
}

// In the sizeRefused case the position alone gets through, giving the new origin with the old 800
// by 600, and move still answers true. In the clamped case the width of 1000 is cut to 950, while
// the height of 700 stays because it is under the limit of 2000.
INSTANTIATE_TEST_SUITE_P(
    Move, MoveStepTest,
    testing::Values(MoveCase{"applied", [](auto&, auto&) {}, true, {1500, 20, 1000, 700}},
                    MoveCase{"refused",
                             [](auto& a, auto& w) { a.setMoves(w, Moves::refuse); },
                             false,
                             {100, 100, 800, 600}},
                    MoveCase{"sizeRefused",
                             [](auto& a, auto& w) { a.refuseAttribute(w, ax::size); },
                             true,
                             {1500, 20, 800, 600}},
                    MoveCase{"acceptedButIgnored",
                             [](auto& a, auto& w) { a.setMoves(w, Moves::ignore); },
                             true,
                             {100, 100, 800, 600}},
                    MoveCase{"clamped",
                             [](auto& a, auto& w) { a.setMaximumSize(w, {950, 2000}); },
                             true,
                             {1500, 20, 950, 700}}),
    [](const testing::TestParamInfo<MoveCase>& p) { return std::string(p.param.name); });

TEST_F(WindowAccessTest, StepsWithoutAHandleSendNothing) {
    addApp(notesPid, QStringLiteral("notes"));
    addWindow(notesPid, QStringLiteral("Report"));
    const WindowAccess::Scan s = scan();
    // The scan itself reads attributes, so the counts are cleared to leave just those of the steps
    // below.
    accessibility.resetCounts();

    const QUuid stranger = QUuid::createUuid();
    EXPECT_FALSE(access.move(s.handles, stranger, {0, 0, 10, 10}));
    // A known id with an empty table also fails: the handles passed in decide, not what the object
    // remembers from its scans.
    EXPECT_FALSE(access.move({}, s.windows[0].id, {0, 0, 10, 10}));
    EXPECT_EQ(access.readFrame(s.handles, stranger), std::nullopt);
    EXPECT_TRUE(accessibility.sets().isEmpty());
    EXPECT_EQ(accessibility.reads(), 0);
}

TEST_F(WindowAccessTest, VanishedWindowCannotBeReadOrMoved) {
    addApp(notesPid, QStringLiteral("notes"));
    const Element window = addWindow(notesPid, QStringLiteral("Report"));
    const WindowAccess::Scan s = scan();
    // The handle stays in the scan's table, but the element behind it is dead. The id is found
    // this time, and the failure has to come from the window not answering.
    accessibility.vanish(window);
    EXPECT_FALSE(access.move(s.handles, s.windows[0].id, {0, 0, 10, 10}));
    EXPECT_EQ(access.readFrame(s.handles, s.windows[0].id), std::nullopt);
}

TEST_F(WindowAccessTest, RestorePairsByIdOnlyWhenExact) {
    addApp(notesPid, QStringLiteral("notes"));
    const Element window = addWindow(notesPid, QStringLiteral("Report"), {100, 100, 800, 600});

    // saved under another id (an earlier run): only the full matching finds it by title
    SavedWindow saved{QUuid::createUuid(), QStringLiteral("notes"), QString(), QStringLiteral("Report"),
                      builtIn.id,          Rect{200, 150, 800, 600}};
    const Layout layout{clock.now(), desk, {saved}};

    // With the fourth argument true, pairing goes by id alone. The saved id was made up just now,
    // so nothing matches and the window must not move.
    const RestoreResult exact = access.restore(layout, desk, scan(), true, {});
    EXPECT_TRUE(exact.placedIDs.isEmpty());
    EXPECT_EQ(accessibility.frameOf(window), (Rect{100, 100, 800, 600}));

    const RestoreResult full = access.restore(layout, desk, scan(), false, {});
    // The placed ids are those of the saved windows, not the ids the scan gave to the live ones.
    EXPECT_EQ(full.placedIDs, QSet<QUuid>{saved.id});
    EXPECT_EQ(full.total, 1);
    ASSERT_EQ(full.originals.size(), 1);
    // The originals carry the frame from before the move, which is what an undo needs.
    EXPECT_EQ(full.originals[0].frame, (Rect{100, 100, 800, 600}));
    EXPECT_EQ(accessibility.frameOf(window), (Rect{200, 150, 800, 600}));
}

// An application that did not answer is told apart, in the log, from a window that is gone.
TEST_F(WindowAccessTest, RestoreTellsAnUnreadApplicationFromAMissingWindow) {
    const Element notes = addApp(notesPid, QStringLiteral("notes"));
    addWindow(notesPid, QStringLiteral("Report"));
    addApp(termPid, QStringLiteral("term"));
    // The window is still there; the list is what cannot be read. The term application does
    // answer, but has no windows, which makes the two saved windows fail for different reasons.
    accessibility.setReply(notes, ax::windows, fail(ax::Error::cannotComplete));
    const Rect home{200, 150, 800, 600};
    const Layout layout{clock.now(),
                        desk,
                        {SavedWindow{QUuid::createUuid(),
                                     QStringLiteral("notes"),
                                     QString(),
                                     QStringLiteral("Report"),
                                     builtIn.id,
                                     home,
                                     {}},
                         SavedWindow{QUuid::createUuid(),
                                     QStringLiteral("term"),
                                     QString(),
                                     QStringLiteral("Shell"),
                                     builtIn.id,
                                     home,
                                     {}}}};

    const RestoreResult result = access.restore(layout, desk, scan(), false, {});

    ASSERT_EQ(result.outcomes.size(), 2);
    // Outcomes follow the order of the layout, so index 0 is the notes window and index 1 the one
    // of term.
    EXPECT_EQ(result.outcomes[0].reason, WindowOutcome::Reason::appUnread);
    EXPECT_EQ(result.outcomes[1].reason, WindowOutcome::Reason::noMatch);
}

struct PlaceCase {
    const char* name;
    Display target;
    QString targetName;
    // Runs once the focused window has been noted and before place is called, as when a window
    // changes while the user is still choosing a target.
    std::function<void(FakeAccessibility&, const Element&)> afterCapture;
    int placed;
    // Empty when the window was tried and did not end up in place; the message then falls back to
    // the count.
    std::optional<QString> feedback;
    QString message;
    bool sent; // whether any move request went out
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class PlaceTest : public WindowAccessTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, MovesTheFocusedWindowAndSaysSo) {
    const PlaceCase& c = GetParam();
    addApp(notesPid, QStringLiteral("notes"));
    // A second window of the same application, which place must neither move nor count: the total
    // below stays 1.
    addWindow(notesPid, QStringLiteral("Other"), {0, 30, 400, 300});
    const Element window = addWindow(notesPid, QStringLiteral("Report"), {100, 100, 800, 600});
    const FocusedWindow focused{window, QStringLiteral("Notes")};
    c.afterCapture(accessibility, window);

    const RestoreResult result = access.place(focused, c.target, c.targetName, desk, {});

    EXPECT_EQ(result.placedIDs.size(), c.placed);
    EXPECT_EQ(result.total, 1);
    EXPECT_EQ(result.feedback, c.feedback);
    EXPECT_EQ(result.message(), c.message);
    EXPECT_EQ(!accessibility.sets().isEmpty(), c.sent);
    if (c.placed == 1) {
        // Also covers the move onto its own display: nothing is sent there, so placing the frame
        // from the built-in display onto itself has to give the same frame back.
        EXPECT_EQ(accessibility.frameOf(window), c.target.placing(Rect{100, 100, 800, 600}, builtIn));
    }
}

// Shared by the minimized and the vanished case: both are told to the user in the same words, and
// no request is sent.
const QString gone = QStringLiteral("The selected window is no longer available to move.");

// The last two cases do send requests and still count as not placed. In landsElsewhere the window
// accepts the move but is held to 500 by 500, so the frame it ends up with is not the one asked
// for.
INSTANTIATE_TEST_SUITE_P(
    Place, PlaceTest,
    testing::Values(
        PlaceCase{"toAnotherDisplay", studio, QStringLiteral("Studio"), [](auto&, auto&) {}, 1,
                  QStringLiteral("Moved Notes window to Studio."),
                  QStringLiteral("Moved Notes window to Studio."), true},
        PlaceCase{"ontoItsOwnDisplay", builtIn, QStringLiteral("Built-in"), [](auto&, auto&) {}, 1,
                  QStringLiteral("Already on Built-in."), QStringLiteral("Already on Built-in."), false},
        PlaceCase{"minimizedMeanwhile", studio, QStringLiteral("Studio"),
                  [](auto& a, auto& w) { a.setValue(w, ax::windowState, WindowState{.minimized = true}); }, 0,
                  gone, gone, false},
        PlaceCase{"vanished", studio, QStringLiteral("Studio"), [](auto& a, auto& w) { a.vanish(w); }, 0,
                  gone, gone, false},
        PlaceCase{"resists", studio, QStringLiteral("Studio"),
                  [](auto& a, auto& w) { a.setMoves(w, Moves::refuse); }, 0, std::nullopt,
                  QStringLiteral("0 of 1 in place. Other windows were unavailable or resisted moving."),
                  true},
        PlaceCase{"landsElsewhere", studio, QStringLiteral("Studio"),
                  [](auto& a, auto& w) { a.setMaximumSize(w, {500, 500}); }, 0, std::nullopt,
                  QStringLiteral("0 of 1 in place. Other windows were unavailable or resisted moving."),
                  true}),
    [](const testing::TestParamInfo<PlaceCase>& p) { return std::string(p.param.name); });

TEST_F(WindowAccessTest, PlaceUndoDataIsTheFrameBeforeTheMove) {
    addApp(notesPid, QStringLiteral("notes"));
    const Element window = addWindow(notesPid, QStringLiteral("Report"), {100, 100, 800, 600});
    const RestoreResult result = access.place(FocusedWindow{window, QStringLiteral("Notes")}, studio,
                                              QStringLiteral("Studio"), desk, {});
    ASSERT_EQ(result.originals.size(), 1);
    EXPECT_EQ(result.originals[0].frame, (Rect{100, 100, 800, 600}));
    EXPECT_EQ(result.originals[0].display, builtIn.id);
    ASSERT_EQ(result.observed.size(), 1);
    // The observed entry is taken after the move, so together with the original it gives both
    // ends: from the built-in display to the other one.
    EXPECT_EQ(result.observed[0].display, studio.id);
}

} // namespace

} // namespace quillamore
