/*
 * Runs the X11 platform against a live desk with a window manager, outputs and client processes,
 * and checks what accessibility, screens and workspace report about them. A test starts a client,
 * turns its process id into an application element, reads that element's windows, and then reads
 * or sets attributes on them. The window manager and the platform's own view catch up in their own
 * time, so most changes made from outside are polled for, not read once. Some tests stop the
 * window manager, rearrange the outputs or kill a client, and go on with the same platform object.
 */
#include "PlatformTest.h"

#include "platform/x11/X11Platform.h"
#include "support/WindowFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <thread>

namespace quillamore {

namespace {

// What the program's move step sends: position, size, position.
bool move(Accessibility& ax, const Element& window, const Rect& r) {
    // All three calls are made before the results are looked at, so a refused one does not hold
    // back the next. One success is enough for true, which therefore does not mean that the window
    // arrived; callers read the frame back.
    const ax::Error a = ax.setAttribute(window, ax::position, ax::Value{ax::Point{r.x, r.y}});
    const ax::Error b = ax.setAttribute(window, ax::size, ax::Value{ax::Size{r.width, r.height}});
    const ax::Error c = ax.setAttribute(window, ax::position, ax::Value{ax::Point{r.x, r.y}});
    return a == ax::Error::success || b == ax::Error::success || c == ax::Error::success;
}

// Each of the four numbers is compared by itself and the limit is included: for a target x of
// 1600, anything from 1598 to 1602 will do.
bool near(const Rect& a, const Rect& b, double tolerance = 2) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.width - b.width) <= tolerance && std::abs(a.height - b.height) <= tolerance;
}

std::string text(const Rect& r) {
    return QStringLiteral("(%1, %2, %3 × %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height).toStdString();
}

// Gives nothing both when the read failed and when the reply holds another type, so a test can
// tell a missing title from an empty one.
template <class T> std::optional<T> valueOf(const ax::Reply& reply) {
    if (const auto* v = std::get_if<T>(&reply.value); reply.ok() && v)
        return *v;
    return std::nullopt;
}

class AccessibilityDesk : public desk::PlatformTest {
protected:
    Accessibility& ax() { return platform->accessibility(); }

    // The key is a process id, or the negated window id for a window without one. A failed read
    // also gives an empty list, so a test that needs windows checks the size before it indexes.
    QList<Element> windowsOf(qint64 key) {
        const ax::Reply reply = ax().copyAttribute(ax().applicationElement(qint32(key)), ax::windows);
        return valueOf<QList<Element>>(reply).value_or(QList<Element>{});
    }

    // Googletest's ASSERT macros work only in functions that return void, so this one records the
    // failure and still returns the null pointer; the caller has to stop on it. The client lasts
    // as long as the pointer, and letting go of it closes its windows.
    std::unique_ptr<desk::Client> client(const QStringList& arguments) {
        auto c = desk->startClient(arguments);
        EXPECT_NE(c, nullptr) << "desk_client " << arguments.join(' ').toStdString();
        return c;
    }
};

TEST_F(AccessibilityDesk, TrustedUnderAnEwmhWindowManager) {
    EXPECT_EQ(ax().isProcessTrusted(), Trust::trusted);
}

TEST_F(AccessibilityDesk, TrustFollowsTheWindowManager) {
    ASSERT_EQ(ax().isProcessTrusted(), Trust::trusted);
    ASSERT_TRUE(desk->stopWindowManager());
    // The platform hears of the window manager's end some time after it, hence the wait.
    EXPECT_TRUE(desk::Desk::waitUntil([&] { return ax().isProcessTrusted() == Trust::untrusted; }));
    Trust onWorker = Trust::trusted;
    // Trust must read the same on a thread that did not see the change. The join comes before the
    // comparison, so the plain variable is not read while it is written.
    std::thread worker([&] { onWorker = ax().isProcessTrusted(); });
    worker.join();
    EXPECT_EQ(onWorker, Trust::untrusted);
    ASSERT_TRUE(desk->startWindowManager());
    // The same platform object finds the new window manager; nothing is connected again here.
    EXPECT_TRUE(desk::Desk::waitUntil([&] { return ax().isProcessTrusted() == Trust::trusted; }));
}

TEST_F(AccessibilityDesk, NoDisplayFailsEverythingQuickly) {
    Notifications none;
    QElapsedTimer timer;
    timer.start();
    // A second platform, apart from the fixture's, on a display number that no server is expected
    // to serve.
    X11Platform dead(none, ":4095");
    EXPECT_FALSE(dead.isConnected());
    // no connection at all is no access; the lists are failed reads, not empty desks
    EXPECT_EQ(dead.accessibility().isProcessTrusted(), Trust::untrusted);
    EXPECT_FALSE(dead.screens().screens().has_value());
    EXPECT_EQ(dead.screens().displayUuid(1), std::nullopt);
    EXPECT_FALSE(dead.workspace().runningApplications().has_value());
    EXPECT_FALSE(
        dead.accessibility().copyAttribute(dead.accessibility().applicationElement(1), ax::windows).ok());
    EXPECT_NE(dead.accessibility().setAttribute(Element{Element::Kind::window, 5, 1}, ax::position,
                                                ax::Value{ax::Point{1, 1}}),
              ax::Error::success);
    // The limit covers the connection attempt and all the calls after it together, so none of them
    // may sit out a long timeout.
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(AccessibilityDesk, SubrolesAndFlagsOfEachKindOfWindow) {
    struct Case {
        QStringList arguments;
        QString subrole;
        bool minimized;
        bool fullScreen;
    };
    const std::vector<Case> cases = {
        {{"--type", "normal"}, ax::standardWindow, false, false},
        {{"--type", "none"}, ax::standardWindow, false, false},
        {{"--type", "dialog"}, "AXDialog", false, false},
        {{"--type", "utility"}, "AXFloatingWindow", false, false},
        {{"--state", "minimized"}, ax::standardWindow, true, false},
        {{"--state", "fullscreen"}, ax::standardWindow, false, true},
        // Last: --transient holds for every later window, and openbox minimises transients together.
        {{"--type", "none", "--transient"}, "AXDialog", false, false},
    };
    // The first window is the parent of the transient one.
    QStringList arguments{"--open", "1"};
    // One client opens all the windows, and its options hold until they are set again. Each case
    // therefore sets its own, opens one window, and puts type and state back to normal; without
    // that the dialog type would carry over to the minimized window.
    for (const Case& c : cases)
        arguments << c.arguments << "--open"
                  << "1"
                  << "--type"
                  << "normal"
                  << "--state"
                  << "normal";
    auto c = client(arguments);
    ASSERT_NE(c, nullptr);

    const QList<Element> windows = windowsOf(c->pid());
    // Seven cases and the parent make eight windows. The parent comes first, so case i is window i
    // + 1.
    ASSERT_EQ(windows.size(), qsizetype(cases.size() + 1));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].arguments.join(' ').toStdString());
        const Element& w = windows[qsizetype(i + 1)];
        EXPECT_EQ(w.key, qint64(c->windows()[i + 1])); // client-list order is the order of mapping
        // Minimizing and going full screen are up to the window manager and may come after the
        // window is listed, so both flags are polled until they match together.
        EXPECT_TRUE(desk::Desk::waitUntil([&] {
            const std::optional<WindowState> state =
                valueOf<WindowState>(ax().copyAttribute(w, ax::windowState));
            return state && state->fullScreen == cases[i].fullScreen &&
                   state->minimized == cases[i].minimized;
        }));
        EXPECT_EQ(valueOf<QString>(ax().copyAttribute(w, ax::subrole)), cases[i].subrole);
    }
}

TEST_F(AccessibilityDesk, DocksAreNotStandardWindows) {
    auto c = client({"--type", "dock", "--geometry", "200x20+0+0", "--open", "1"});
    ASSERT_NE(c, nullptr);
    // A dock is still listed among its application's windows; only its subrole sets it apart.
    const QList<Element> windows = windowsOf(c->pid());
    ASSERT_EQ(windows.size(), 1);
    const auto subrole = valueOf<QString>(ax().copyAttribute(windows[0], ax::subrole));
    // A failed read would differ from the standard subrole as well, so there has to be a value
    // before the two are compared.
    ASSERT_TRUE(subrole);
    EXPECT_NE(*subrole, ax::standardWindow);
}

TEST_F(AccessibilityDesk, TitlesAndIdentifiersFromAwkwardProperties) {
    struct Case {
        QStringList arguments;
        std::function<void(const std::optional<QString>& title)> check;
    };
    const std::vector<Case> cases = {
        {{"--title", "Notes · ✓", "--role", "editor"}, [](auto t) { EXPECT_EQ(t, QString("Notes · ✓")); }},
        {{"--title-hex", "48c328ff6869"}, // invalid UTF-8
         [](auto t) {
             // Returns from the lambda only, which is enough to keep the next two lines from
             // reading an empty optional. They look at the two ends of the title and leave open
             // what stands in for the broken bytes between.
             ASSERT_TRUE(t);
             EXPECT_TRUE(t->startsWith('H'));
             EXPECT_TRUE(t->endsWith("hi"));
         }},
        {{"--wm-name-hex", "436166e9"}, [](auto t) { EXPECT_EQ(t, QString("Café")); }},
        {{"--title-size", "100000"}, [](auto t) { EXPECT_EQ(t.value_or(QString()).size(), 100000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').left(40).toStdString());
        auto process = client(c.arguments + QStringList{"--open", "1"});
        ASSERT_NE(process, nullptr);
        const QList<Element> windows = windowsOf(process->pid());
        ASSERT_EQ(windows.size(), 1);
        c.check(valueOf<QString>(ax().copyAttribute(windows[0], ax::title)));
        // The identifier is the window's role. Without a role the read must fail, and not answer
        // with an empty string.
        if (c.arguments.contains("--role"))
            EXPECT_EQ(valueOf<QString>(ax().copyAttribute(windows[0], ax::identifier)), QString("editor"));
        else
            EXPECT_FALSE(ax().copyAttribute(windows[0], ax::identifier).ok());
    }
}

TEST_F(AccessibilityDesk, WindowsWithoutPidFormApplicationsOfTheirOwn) {
    auto c = client({"--pid", "none", "--open", "2"});
    ASSERT_NE(c, nullptr);
    // The client's real process id leads to nothing, since its windows do not state it.
    EXPECT_TRUE(windowsOf(c->pid()).isEmpty());
    for (quint32 window : c->windows()) {
        // Each window is an application by itself under its negated id, so such keys cannot meet a
        // process id, which is positive. X ids leave their top three bits clear, so the negated id
        // also fits the 32 bits of an application's identifier.
        const QList<Element> windows = windowsOf(-qint64(window));
        ASSERT_EQ(windows.size(), 1);
        EXPECT_EQ(windows[0].key, qint64(window));
    }
    bool found = false;
    for (const RunningApplication& app :
         platform->workspace().runningApplications().value_or(QList<RunningApplication>{}))
        found = found || app.processIdentifier == -qint32(c->windows()[0]);
    EXPECT_TRUE(found);
}

TEST_F(AccessibilityDesk, MovesLandOnTheOuterFrameWhateverTheBorder) {
    struct Case {
        int border;
        bool leftOfPrimary; // DUMMY1 placed left of the primary: negative x
        Rect target;
    };
    // The cases with the second output on the left come last, because nothing in the loop puts the
    // outputs back.
    const Case cases[] = {
        {0, false, {1600, 120, 500, 400}}, {1, false, {1700, 200, 640, 480}},
        {5, false, {1500, 50, 420, 300}},  {0, true, {-1500, 100, 500, 400}},
        {5, true, {-1800, 300, 700, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("border %1 target %2")
                         .arg(c.border)
                         .arg(QString::fromStdString(text(c.target)))
                         .toStdString());
        if (c.leftOfPrimary) {
            ASSERT_TRUE(desk->xrandr(
                {"--output", "DUMMY1", "--pos", "0x0", "--output", "DUMMY0", "--pos", "1920x0"}));
            // Coordinates count from the primary, which now starts at 1920, so the other output's
            // left edge is 0 - 1920 = -1920. The move has to wait until the platform knows this,
            // or the target would be measured from the old origin.
            ASSERT_TRUE(desk::Desk::waitUntil([&] {
                const auto list = platform->screens().screens().value_or(QList<Screen>{});
                return list.size() == 2 && list[1].frame.x == -1920;
            }));
        }
        auto process =
            client({"--border", QString::number(c.border), "--geometry", "300x200+100+100", "--open", "1"});
        ASSERT_NE(process, nullptr);
        const QList<Element> windows = windowsOf(process->pid());
        ASSERT_EQ(windows.size(), 1);
        // Asking again for the frame the window already has must not make it creep by its border
        // or title bar. An error that grew by one pixel a round would pass at 1 and 2 and be
        // caught at 3, beyond the tolerance.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(move(ax(), windows[0], c.target));
            const auto frame = frameOf(ax(), windows[0]);
            ASSERT_TRUE(frame);
            EXPECT_TRUE(near(*frame, c.target)) << "round " << round << ": " << text(*frame);
        }
    }
}

TEST_F(AccessibilityDesk, AMaximizedWindowIsRestoredThenMoved) {
    auto c = client({"--state", "maximized", "--open", "1"});
    ASSERT_NE(c, nullptr);
    const QList<Element> windows = windowsOf(c->pid());
    ASSERT_EQ(windows.size(), 1);
    const Rect target{1600, 100, 800, 600};
    // The test does not ask for the window to be restored first; setting position and size has to
    // see to that.
    ASSERT_TRUE(move(ax(), windows[0], target));
    // Read once, without polling: this holds only if the set calls return after the window manager
    // has acted.
    const auto frame = frameOf(ax(), windows[0]);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(near(*frame, target)) << text(*frame);
}

TEST_F(AccessibilityDesk, AFixedSizeWindowEndsElsewhereAndSaysSo) {
    auto c = client({"--fixed", "--geometry", "300x200+100+100", "--open", "1"});
    ASSERT_NE(c, nullptr);
    const QList<Element> windows = windowsOf(c->pid());
    ASSERT_EQ(windows.size(), 1);
    // The size is compared with this reading and not with the 300x200 asked for, as the outer
    // frame may include decorations.
    const auto before = frameOf(ax(), windows[0]);
    ASSERT_TRUE(before);
    const Rect target{1600, 100, 900, 700};
    QElapsedTimer timer;
    timer.start();
    // True even though the size cannot change, since one accepted call is enough. The frame read
    // afterwards is what shows that the target was missed.
    EXPECT_TRUE(move(ax(), windows[0], target));
    EXPECT_LT(timer.elapsed(), 1500); // each wait is bounded
    const auto after = frameOf(ax(), windows[0]);
    ASSERT_TRUE(after);
    EXPECT_FALSE(near(*after, target)) << text(*after);
    EXPECT_EQ(after->width, before->width);
    EXPECT_EQ(after->height, before->height);
}

TEST_F(AccessibilityDesk, ElementsAreEqualAcrossThreadsAndEndWithTheirWindow) {
    auto c = client({"--open", "2"});
    ASSERT_NE(c, nullptr);
    const QList<Element> here = windowsOf(c->pid());
    QList<Element> there;
    std::thread worker([&] { there = windowsOf(c->pid()); });
    worker.join();
    ASSERT_EQ(here.size(), 2);
    // Equality is by value: two separate reads on two threads must give the same elements in the
    // same order.
    EXPECT_EQ(here, there);

    // Kept so that the application can still be asked for once its process is gone.
    const qint64 app = c->pid();
    c->kill();
    ASSERT_TRUE(desk::Desk::waitUntil([&] { return windowsOf(app).isEmpty(); }));
    // The list and the single window are waited for separately: an element read earlier must also
    // stop answering, and then with the error that says it is gone.
    ASSERT_TRUE(desk::Desk::waitUntil([&] { return !ax().copyAttribute(here[0], ax::title).ok(); }));
    EXPECT_EQ(ax().copyAttribute(here[0], ax::title).error, ax::Error::invalidElement);
    EXPECT_NE(ax().setAttribute(here[1], ax::position, ax::Value{ax::Point{10, 10}}), ax::Error::success);
}

TEST_F(AccessibilityDesk, FocusedWindowBelongsToItsApplication) {
    auto first = client({"--open", "1"});
    auto second = client({"--open", "2"});
    ASSERT_TRUE(first && second);
    // The second client has two windows, so the answer must name the right window and not just the
    // right process.
    const quint32 target = second->windows()[0];
    ASSERT_EQ(desk->run({"xdotool", "windowactivate", "--sync", QString::number(target)}), 0);
    const Element app = ax().applicationElement(second->pid());
    ax().setMessagingTimeout(app, 0.2f);
    std::optional<Element> focused;
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        // xdotool waits for the activation itself, but the platform learns of it separately, so
        // the answer is polled until it names the target.
        focused = valueOf<Element>(ax().copyAttribute(app, ax::focusedWindow));
        return focused && focused->key == qint64(target);
    }));
    EXPECT_EQ(*focused, windowsOf(second->pid())[0]);
    // An application without the focus gets a failed read, not the window that has it elsewhere.
    EXPECT_FALSE(ax().copyAttribute(ax().applicationElement(first->pid()), ax::focusedWindow).ok());
    const auto front = platform->workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, second->pid());
}

TEST_F(AccessibilityDesk, ReadsSurviveWindowsComingAndGoing) {
    auto steady = client({"--open", "3"});
    auto churn = client({"--open", "1", "--churn"});
    ASSERT_TRUE(steady && churn);
    QElapsedTimer timer;
    timer.start();
    int rounds = 0;
    // A window may vanish between being listed and being read, so the replies are thrown away
    // here. What counts is that no read hangs or brings the connection down; the steady client's
    // three windows and the trust are checked afterwards.
    while (timer.elapsed() < 1500) {
        for (qint64 key : {qint64(churn->pid()), qint64(steady->pid())}) {
            for (const Element& w : windowsOf(key)) {
                for (const QString& attribute :
                     {ax::subrole, ax::windowState, ax::position, ax::size, ax::identifier, ax::title})
                    ax().copyAttribute(w, attribute);
            }
        }
        platform->workspace().runningApplications();
        ++rounds;
    }
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(windowsOf(steady->pid()).size(), 3);
    EXPECT_EQ(ax().isProcessTrusted(), Trust::trusted);
}

TEST_F(AccessibilityDesk, WorkspaceListsApplicationsByWindowClass) {
    // The class option takes the instance name and then the class name. The second one becomes the
    // bundle identifier, "Notes" here; with both empty there is none.
    auto ordinary = client({"--class", "notes,Notes", "--open", "2"});
    auto dockOnly =
        client({"--class", "bar,Bar", "--type", "dock", "--geometry", "100x20+0+0", "--open", "1"});
    auto classless = client({"--class", ",", "--open", "1"});
    // The class name lies past the first kilobyte of WM_CLASS.
    auto longInstance =
        client({"--class", QString(2000, QLatin1Char('i')) + QStringLiteral(",Long"), "--open", "1"});
    ASSERT_TRUE(ordinary && dockOnly && classless && longInstance);
    std::map<qint32, RunningApplication> apps;
    for (const RunningApplication& app :
         platform->workspace().runningApplications().value_or(QList<RunningApplication>{}))
        apps[app.processIdentifier] = app;
    // Indexing a map adds an empty entry for a missing key, so each process is looked for before
    // its entry is read.
    ASSERT_TRUE(apps.contains(ordinary->pid()));
    EXPECT_EQ(apps[ordinary->pid()].bundleIdentifier, QString("Notes"));
    EXPECT_EQ(apps[ordinary->pid()].activationPolicy, RunningApplication::regular);
    ASSERT_TRUE(apps.contains(dockOnly->pid()));
    EXPECT_EQ(apps[dockOnly->pid()].activationPolicy, RunningApplication::accessory);
    ASSERT_TRUE(apps.contains(classless->pid()));
    EXPECT_EQ(apps[classless->pid()].bundleIdentifier, std::nullopt);
    ASSERT_TRUE(apps.contains(longInstance->pid()));
    EXPECT_EQ(apps[longInstance->pid()].bundleIdentifier, QString("Long"));
    EXPECT_EQ(apps[longInstance->pid()].activationPolicy, RunningApplication::regular);
    EXPECT_EQ(windowsOf(longInstance->pid()).size(), 1);
    EXPECT_EQ(platform->workspace().processIdentifier(), qint32(getpid()));
}

// On the scanning thread the application list asks again only about windows whose properties changed,
// and sees each change.
TEST_F(AccessibilityDesk, ApplicationListAsksOnlyAboutWhatChanged) {
    auto notes = client({"--class", "notes,Notes", "--open", "20"});
    ASSERT_NE(notes, nullptr);
    // Gives the client's policy, or -1 while the list does not hold it or cannot be read.
    const auto policyOfNotes = [&] {
        for (const RunningApplication& app :
             platform->workspace().runningApplications().value_or(QList<RunningApplication>{}))
            if (app.processIdentifier == notes->pid())
                return app.activationPolicy;
        return -1;
    };
    // a scan makes this the scanning thread
    ASSERT_EQ(windowsOf(notes->pid()).size(), 20);
    ASSERT_EQ(policyOfNotes(), RunningApplication::regular);

    // once the window manager has finished setting up the new windows, only the client list is asked for
    xcb_connection_t* connection = platform->pool().connection().raw();
    quint64 sent = 0;
    // The first rounds may still ask about windows that the window manager has just changed, so
    // the listing is repeated until a cheap one is seen. A property request takes 24 bytes: one
    // for the client list stays below 100, while one for each of the 20 windows would come to 480.
    EXPECT_TRUE(desk::Desk::waitUntil([&] {
        const quint64 before = xcb_total_written(connection);
        EXPECT_EQ(policyOfNotes(), RunningApplication::regular);
        sent = xcb_total_written(connection) - before;
        return sent < 100;
    })) << sent
        << " bytes sent to list 20 unchanged windows";

    // every window turns into a panel, one property change each: the list sees it
    xcb_connection_t* other = xcb_connect(desk->display().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    // Asks for the atom and creates it if needed. xcb hands the reply over to the caller, who
    // frees it; a failed request gives no reply and counts as no atom.
    const auto atom = [&](const char* name) {
        auto* reply =
            xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    };
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    // All twenty are changed, so the application has no ordinary window left that would keep it
    // regular.
    for (quint32 window : notes->windows())
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &dock);
    // a round trip: the changes are in before the list is read
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
    EXPECT_TRUE(desk::Desk::waitUntil([&] { return policyOfNotes() == RunningApplication::accessory; }));
}

// The count rises with each change a scan would read, and only then; the watcher announces each burst.
TEST_F(AccessibilityDesk, ChangesAScanSeesAreCountedAndAnnounced) {
    int announced = 0;
    QObject::connect(&notifications, &Notifications::windowsMayHaveChanged, [&] { ++announced; });
    const auto generation = [&] { return ax().windowsGeneration().value_or(0); };
    // the event loop runs until the count stood still for a while
    const auto settled = [&] {
        // Returns the count once it has not moved for 400 ms; each change starts that time afresh.
        // Events are processed meanwhile, so that pending announcements arrive here and not during
        // the next step.
        quint64 last = generation();
        QElapsedTimer still;
        still.start();
        while (still.elapsed() < 400) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (const quint64 now = generation(); now != last) {
                last = now;
                still.restart();
            }
        }
        return last;
    };
    // Waits up to three seconds for both signs, as the count may rise before the announcement is
    // delivered. The announcement counter must be zeroed before the change, or an earlier burst
    // would pass for this one.
    const auto risesAndIsAnnounced = [&](quint64 from) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 3000 && !(generation() > from && announced > 0))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return generation() > from && announced > 0;
    };
    ASSERT_TRUE(ax().windowsGeneration().has_value());

    quint64 before = settled();
    auto c = client({"--open", "1"});
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(risesAndIsAnnounced(before)) << "a window opened";
    before = settled();
    announced = 0;
    // At least 400 ms go by here with events processed, and neither the count nor the
    // announcements may move.
    EXPECT_EQ(settled(), before) << "nothing happened";
    EXPECT_EQ(announced, 0);

    const QString window = QString::number(c->windows()[0]);
    // xdotool makes each change from outside, so none of them goes through the platform's own set
    // calls.
    const struct {
        const char* change;
        QStringList command;
    } changes[] = {
        {"moved", {"xdotool", "windowmove", window, "300", "200"}},
        {"resized", {"xdotool", "windowsize", window, "500", "400"}},
        {"renamed", {"xdotool", "set_window", "--name", "Another title", window}},
        {"minimized", {"xdotool", "windowminimize", "--sync", window}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        announced = 0;
        ASSERT_EQ(desk->run(change.command), 0);
        EXPECT_TRUE(risesAndIsAnnounced(before));
        // One command can set off several changes, such as the window manager's answer to a move.
        // Waiting for quiet keeps the late ones from being taken for the next command's.
        before = settled();
    }
    announced = 0;
    // Ends the client, and its window with it, so a window that goes away must count and be
    // announced like one that changes.
    c.reset();
    EXPECT_TRUE(risesAndIsAnnounced(before)) << "the window closed";
}

} // namespace

} // namespace quillamore
