// Our GNOME Shell extension on a real headless GNOME Shell, through its bus interface only: what it lists,
// what it moves, what it announces.
#include "GnomeDesk.h"
#include "ShellClient.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <signal.h>

namespace quillamore::gnome {
namespace {

// A client of the desk with one window.
struct ClientKind {
    const char* name;
    QStringList command;
    const char* clientType;
    const char* wmClass;
    // xterm sizes itself in whole character cells (6 × 13 pixels in its default font), so a size it is
    // given ends on the cell below
    int sizeTolerance;
};

// gtk3-demo rather than gtk3-widget-factory from the same package: the factory's spinner keeps the
// shell's software renderer busy on more than a core for as long as it is open
const ClientKind gtkWayland{"gtk_wayland",
                            {QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("gtk3-demo")},
                            "wayland",
                            "gtk3-demo",
                            0};
const ClientKind xterm{
    "xterm_x11",
    {QStringLiteral("xterm"), QStringLiteral("-geometry"), QStringLiteral("80x24+100+100")},
    "x11",
    "XTerm",
    13};

void PrintTo(const ClientKind& kind, std::ostream* out) {
    *out << kind.name;
}

bool near(const QRect& a, const QRect& b, int sizeTolerance) {
    return a.topLeft() == b.topLeft() && b.width() - a.width() >= 0 &&
           b.width() - a.width() <= sizeTolerance && b.height() - a.height() >= 0 &&
           b.height() - a.height() <= sizeTolerance;
}

std::string text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class GnomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GnomeDesk::available())
            GTEST_SKIP() << "gnome-shell, Xwayland or dbus-daemon is not installed";
        ASSERT_TRUE(desk.start()) << desk.error().toStdString();
        shell.emplace(desk.bus());
        events = std::make_unique<ShellSignals>(desk.bus());
        ASSERT_TRUE(events->isConnected());
    }

    void TearDown() override {
        // a JavaScript error in the extension lands in the shell's log with the extension's path in its stack
        if (desk.isRunning()) {
            const QByteArray log = desk.shellLog();
            EXPECT_FALSE(log.contains("quillamore@quillamore.org/")) << log.toStdString();
        }
        events.reset();
        shell.reset();
        desk.stop();
    }

    std::optional<ShellWindow> window(quint64 id) {
        for (const ShellWindow& w : shell->windows()) {
            if (w.id == id)
                return w;
        }
        return std::nullopt;
    }

    // Starts the client and waits until its window is listed with a size; its id, or 0.
    quint64 open(const ClientKind& kind) {
        const pid_t pid = desk.spawn(kind.command, QString::fromLatin1(kind.name) + QStringLiteral(".log"));
        if (pid <= 0)
            return 0;
        clients.push_back(pid);
        const std::optional<ShellWindow> window = shell->listedWindow(pid);
        return window ? window->id : 0;
    }

    // Waits until the window reads as `test` says; the last reading either way.
    std::optional<ShellWindow> waitFor(quint64 id, const std::function<bool(const ShellWindow&)>& test,
                                       int timeoutMs = 5000) {
        std::optional<ShellWindow> last;
        GnomeDesk::waitUntil(
            [&] {
                last = window(id);
                return last && test(*last);
            },
            timeoutMs);
        return last;
    }

    QRect monitor(int index) {
        const QList<ShellMonitor> monitors = shell->monitors();
        return index < monitors.size() ? monitors.at(index).geometry : QRect();
    }

    QRect workArea(int index) {
        const QList<ShellMonitor> monitors = shell->monitors();
        return index < monitors.size() ? monitors.at(index).workArea : QRect();
    }

    GnomeDesk desk;
    std::optional<ShellClient> shell;
    std::unique_ptr<ShellSignals> events;
    std::vector<pid_t> clients;
};

// The shell loaded the extension without an error, and it answers on its name.
TEST_F(GnomeTest, ExtensionIsEnabledAndAnswers) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("GetExtensionInfo"));
    call << GnomeDesk::extensionUuid;
    const QDBusMessage reply = desk.bus().call(call, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    QVariantMap info;
    reply.arguments().constFirst().value<QDBusArgument>() >> info;
    EXPECT_EQ(info.value(QStringLiteral("state")).toInt(), 1) << "1 is enabled";
    EXPECT_EQ(info.value(QStringLiteral("error")).toString(), QString());
    EXPECT_EQ(shell->version(), 2u);
    std::printf("the shell answered through the extension after %lld ms\n", desk.startMs());
}

// Both monitors, with connectors, geometry, work areas (the top bar on the primary) and primary.
TEST_F(GnomeTest, ListsMonitors) {
    const QList<ShellMonitor> monitors = shell->monitors();
    ASSERT_EQ(monitors.size(), 2);
    EXPECT_EQ(monitors[0].connector, QStringLiteral("Meta-0"));
    EXPECT_EQ(monitors[0].geometry, QRect(0, 0, 1440, 900));
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[0].workArea.bottom(), 899);
    EXPECT_GT(monitors[0].workArea.top(), 0) << "the top bar";
    EXPECT_EQ(monitors[1].connector, QStringLiteral("Meta-1"));
    EXPECT_EQ(monitors[1].geometry, QRect(1440, 0, 1920, 1080));
    // mutter carries the top bar's strut along the whole top edge of the layout
    EXPECT_TRUE(monitors[1].geometry.contains(monitors[1].workArea));
    EXPECT_EQ(monitors[1].workArea.bottom(), monitors[1].geometry.bottom());
    EXPECT_FALSE(monitors[1].primary);
    EXPECT_EQ(monitors[1].scale, 1.0);
}

// A native Wayland window and an Xwayland one, each with every key, bottom of the stack first.
TEST_F(GnomeTest, ListsWaylandAndX11Windows) {
    const quint64 gtk = open(gtkWayland);
    ASSERT_NE(gtk, 0u) << "no gtk3-demo window";
    const quint64 term = open(xterm);
    ASSERT_NE(term, 0u) << "no xterm window";
    // the newest is focused and on top
    ASSERT_TRUE(GnomeDesk::waitUntil([&] { return shell->focusedWindow() == term; }));

    const QList<ShellWindow> windows = shell->windows();
    ASSERT_EQ(windows.size(), 2);
    const QStringList keys{
        "id",         "pid",       "wm-class",  "wm-class-instance",      "app-id",
        "title",      "frame",     "monitor",   "maximized-horizontally", "maximized-vertically",
        "fullscreen", "minimized", "workspace", "on-all-workspaces",      "client-type",
        "focused"};
    const struct {
        const ShellWindow& window;
        const ClientKind& kind;
        quint64 id;
        bool focused;
    } cases[] = {{windows[0], gtkWayland, gtk, false}, {windows[1], xterm, term, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name);
        const ShellWindow& w = c.window;
        EXPECT_EQ(w.id, c.id);
        for (const QString& key : keys)
            EXPECT_TRUE(w.keys.contains(key)) << key.toStdString();
        EXPECT_EQ(w.keys.size(), keys.size());
        EXPECT_EQ(w.clientType, QLatin1String(c.kind.clientType));
        EXPECT_EQ(w.wmClass, QLatin1String(c.kind.wmClass));
        EXPECT_FALSE(w.title.isEmpty());
        EXPECT_GT(w.pid, 0);
        EXPECT_EQ(w.monitor, 0);
        EXPECT_TRUE(workArea(0).contains(w.frame)) << text(w.frame);
        EXPECT_GE(w.frame.width(), 100);
        EXPECT_GE(w.frame.height(), 100);
        EXPECT_FALSE(w.maximizedHorizontally || w.maximizedVertically || w.fullscreen || w.minimized);
        EXPECT_EQ(w.workspace, 0);
        EXPECT_FALSE(w.onAllWorkspaces);
        EXPECT_EQ(w.focused, c.focused);
    }
    EXPECT_EQ(windows[1].wmClassInstance, QStringLiteral("xterm"));
}

class GnomeClientTest : public GnomeTest, public ::testing::WithParamInterface<ClientKind> {};

// Onto the second monitor with a new size, then back onto the first: the frame reads back as asked.
TEST_P(GnomeClientTest, AppliesFramesAcrossMonitors) {
    const ClientKind& kind = GetParam();
    const quint64 id = open(kind);
    ASSERT_NE(id, 0u);
    const QRect targets[] = {
        QRect(1440 + 200, 150, 1600, 800), // onto monitor 2, larger than it opened
        QRect(1440 + 20, 300, 1500, 760),  // smaller again, on monitor 2
        QRect(10, 60, 1420,
              800), // back onto the first, below the top bar (the factory is 1415 wide at least)
    };
    const int expectedMonitor[] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(text(targets[i]));
        EXPECT_EQ(shell->applyFrames({{id, targets[i], {}}}), QList<int>{0});
        const auto after =
            waitFor(id, [&](const ShellWindow& w) { return near(w.frame, targets[i], kind.sizeTolerance); });
        ASSERT_TRUE(after);
        EXPECT_TRUE(near(after->frame, targets[i], kind.sizeTolerance)) << text(after->frame);
        EXPECT_EQ(after->monitor, expectedMonitor[i]);
    }
}

// Maximized, full screen and minimized on the second monitor, each from the one before, and back.
TEST_P(GnomeClientTest, AppliesStates) {
    const ClientKind& kind = GetParam();
    const quint64 id = open(kind);
    ASSERT_NE(id, 0u);
    const QRect plain(1440 + 100, 100, 1600, 800);
    const QRect second = monitor(1);
    const QRect secondArea = workArea(1);
    struct Step {
        const char* name;
        QVariantMap state;
        QRect frame; // the frame it reads back
        bool maximized, fullscreen, minimized;
    };
    const Step steps[] = {
        {"maximized", {{QStringLiteral("maximized"), true}}, secondArea, true, false, false},
        {"fullscreen from maximized", {{QStringLiteral("fullscreen"), true}}, second, false, true, false},
        {"maximized from fullscreen", {{QStringLiteral("maximized"), true}}, secondArea, true, false, false},
        {"plain", {{QStringLiteral("maximized"), false}}, plain, false, false, false},
        {"minimized", {{QStringLiteral("minimized"), true}}, plain, false, false, true},
        {"shown again", {{QStringLiteral("minimized"), false}}, plain, false, false, false},
        {"fullscreen from plain", {{QStringLiteral("fullscreen"), true}}, second, false, true, false},
        {"plain from fullscreen", {}, plain, false, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(shell->applyFrames({{id, plain, step.state}}), QList<int>{0});
        const int tolerance = step.frame == plain ? kind.sizeTolerance : 0;
        const auto matches = [&](const ShellWindow& w) {
            return near(w.frame, step.frame, tolerance) && w.maximizedHorizontally == step.maximized &&
                   w.maximizedVertically == step.maximized && w.fullscreen == step.fullscreen &&
                   w.minimized == step.minimized;
        };
        const auto after = waitFor(id, matches);
        ASSERT_TRUE(after);
        EXPECT_TRUE(matches(*after)) << text(after->frame) << " maximized " << after->maximizedHorizontally
                                     << after->maximizedVertically << " fullscreen " << after->fullscreen
                                     << " minimized " << after->minimized;
        EXPECT_EQ(after->monitor, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Clients, GnomeClientTest, ::testing::Values(gtkWayland, xterm),
                         [](const auto& client) { return std::string(client.param.name); });

// Onto the next workspace (the shell adds it, as its workspaces come and go with use), onto all of them and
// back onto the first.
TEST_F(GnomeTest, MovesAcrossWorkspaces) {
    const quint64 id = open(xterm);
    ASSERT_NE(id, 0u);
    const QRect frame(200, 200, 600, 400);
    const struct {
        const char* name;
        QVariantMap state;
        int workspace;
        bool onAll;
    } steps[] = {
        {"next", {{QStringLiteral("workspace"), 1}}, 1, false},
        {"all", {{QStringLiteral("on-all-workspaces"), true}}, -1, true},
        {"first", {{QStringLiteral("on-all-workspaces"), false}, {QStringLiteral("workspace"), 0}}, 0, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(shell->applyFrames({{id, frame, step.state}}), QList<int>{0});
        const auto after = waitFor(id, [&](const ShellWindow& w) {
            return w.workspace == step.workspace && w.onAllWorkspaces == step.onAll;
        });
        ASSERT_TRUE(after);
        EXPECT_EQ(after->workspace, step.workspace);
        EXPECT_EQ(after->onAllWorkspaces, step.onAll);
    }
}

// A Wayland client draws its moved window only with its next frame: maximized onto the other monitor while
// the client is stopped, the window ends up maximized there once the client runs again.
TEST_F(GnomeTest, MaximizesABusyWaylandWindowOnItsTargetMonitor) {
    const quint64 id = open(gtkWayland);
    ASSERT_NE(id, 0u);
    ::kill(clients.back(), SIGSTOP);
    const QRect target(1440 + 100, 100, 1600, 800);
    EXPECT_EQ(shell->applyFrames({{id, target, {{QStringLiteral("maximized"), true}}}}), QList<int>{0});
    GnomeDesk::waitUntil([] { return false; }, 500);
    ::kill(clients.back(), SIGCONT);
    const QRect area = workArea(1);
    const auto after = waitFor(id, [&](const ShellWindow& w) {
        return w.frame == area && w.maximizedHorizontally && w.maximizedVertically;
    });
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frame, area) << text(after->frame);
    EXPECT_TRUE(after->maximizedHorizontally && after->maximizedVertically);
    EXPECT_EQ(after->monitor, 1);
}

// One answer per request, in order: a window that went away, an id never seen, bad arguments.
TEST_F(GnomeTest, AnswersEachRequest) {
    const quint64 gone = open(xterm);
    ASSERT_NE(gone, 0u);
    const quint64 id = open(gtkWayland);
    ASSERT_NE(id, 0u);
    desk.end(clients.front());
    ASSERT_TRUE(GnomeDesk::waitUntil([&] { return !window(gone); }));

    const QRect frame(1500, 100, 1500, 800);
    const struct {
        const char* name;
        FrameRequest request;
        int result;
    } cases[] = {
        {"applied", {id, frame, {}}, 0},
        {"closed window", {gone, frame, {}}, 1},
        {"never seen", {987654321, frame, {}}, 1},
        {"no width", {id, QRect(1500, 100, 0, 800), {}}, 3},
        {"negative height", {id, QRect(1500, 100, 800, -5), {}}, 3},
        {"unknown key", {id, frame, {{QStringLiteral("sticky"), true}}}, 3},
        {"wrong type", {id, frame, {{QStringLiteral("maximized"), 1}}}, 3},
        {"no such workspace", {id, frame, {{QStringLiteral("workspace"), 7}}}, 3},
        {"negative workspace", {id, frame, {{QStringLiteral("workspace"), -2}}}, 3},
    };
    QList<FrameRequest> requests;
    QList<int> expected;
    for (const auto& c : cases) {
        requests.append(c.request);
        expected.append(c.result);
    }
    const QList<int> results = shell->applyFrames(requests);
    ASSERT_TRUE(shell->ok()) << shell->lastError().toStdString();
    ASSERT_EQ(results.size(), expected.size());
    for (int i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], expected[i]) << cases[i].name;
    // the invalid ones left the window as the first request put it
    const auto after = waitFor(id, [&](const ShellWindow& w) { return w.frame == frame; });
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frame, frame);
}

// Opening, moving, focusing and closing each come as a signal, with the window's id; an opened or changed
// window's reading comes just before, and the stacking order whenever it changes.
TEST_F(GnomeTest, AnnouncesWindows) {
    const quint64 first = open(gtkWayland);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("WindowOpened"), first); }));
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("FocusChanged"), first); }));
    const qsizetype reading = events->indexOf(QStringLiteral("WindowUpdated"), first);
    EXPECT_GE(reading, 0);
    EXPECT_LT(reading, events->indexOf(QStringLiteral("WindowOpened"), first));

    const quint64 second = open(xterm);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("WindowOpened"), second); }));
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("FocusChanged"), second); }));
    EXPECT_TRUE(GnomeDesk::waitUntil([&] {
        const auto& all = events->entries();
        const auto last = std::find_if(all.rbegin(), all.rend(), [](const ShellSignals::Entry& e) {
            return e.name == QStringLiteral("StackingChanged");
        });
        return last != all.rend() && last->ids == QList<quint64>{first, second};
    })) << "the newest window is on top";

    events->clear();
    const QRect target(1500, 200, 1500, 800);
    EXPECT_EQ(shell->applyFrames({{first, target, {}}}), QList<int>{0});
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("WindowChanged"), first); }));
    EXPECT_TRUE(GnomeDesk::waitUntil([&] {
        return std::any_of(
            events->entries().cbegin(), events->entries().cend(), [&](const ShellSignals::Entry& e) {
                return e.name == QStringLiteral("WindowUpdated") && e.id == first && e.frame == target;
            });
    })) << "the reading carries the new frame";
    EXPECT_FALSE(events->has(QStringLiteral("FocusChanged"))) << "a move takes no focus";
    EXPECT_FALSE(events->has(QStringLiteral("WindowChanged"), second));

    events->clear();
    EXPECT_EQ(
        shell->applyFrames({{second, QRect(1500, 200, 600, 400), {{QStringLiteral("minimized"), true}}}}),
        QList<int>{0});
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("WindowChanged"), second); }));

    desk.end(clients.back());
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("WindowClosed"), second); }));
    EXPECT_FALSE(events->has(QStringLiteral("WindowClosed"), first));
    EXPECT_EQ(shell->windows().size(), 1);
}

// A monitor left out of the layout and put back: MonitorsChanged each time, and GetMonitors follows;
// the window on it goes to the one left and lists that monitor.
TEST_F(GnomeTest, FollowsUnplugAndReplug) {
    const quint64 id = open(xterm);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(shell->applyFrames({{id, QRect(1440 + 300, 200, 600, 400), {}}}), QList<int>{0});
    ASSERT_TRUE(waitFor(id, [](const ShellWindow& w) { return w.monitor == 1; }));
    events->clear();

    ASSERT_TRUE(desk.unplug(QStringLiteral("Meta-1"))) << desk.error().toStdString();
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("MonitorsChanged")); }));
    QList<ShellMonitor> monitors = shell->monitors();
    ASSERT_EQ(monitors.size(), 1);
    EXPECT_EQ(monitors[0].connector, QStringLiteral("Meta-0"));
    EXPECT_EQ(monitors[0].geometry, QRect(0, 0, 1440, 900));
    EXPECT_TRUE(monitors[0].primary);
    const auto moved = waitFor(id, [](const ShellWindow& w) { return w.monitor == 0; });
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->monitor, 0);
    EXPECT_TRUE(QRect(0, 0, 1440, 900).intersects(moved->frame)) << text(moved->frame);

    events->clear();
    ASSERT_TRUE(desk.resetMonitors()) << desk.error().toStdString();
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("MonitorsChanged")); }));
    monitors = shell->monitors();
    ASSERT_EQ(monitors.size(), 2);
    EXPECT_EQ(monitors[1].connector, QStringLiteral("Meta-1"));
    EXPECT_EQ(monitors[1].geometry, QRect(1440, 0, 1920, 1080));
}

// Disabled, the extension leaves the bus and sends nothing; enabled again, it knows the windows that opened
// meanwhile and announces their changes.
TEST_F(GnomeTest, DisableTakesItAllAway) {
    const quint64 before = open(xterm);
    ASSERT_NE(before, 0u);
    const auto extensions = [&](const char* method) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.gnome.Shell.Extensions"), QLatin1String(method));
        call << GnomeDesk::extensionUuid;
        return desk.bus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    };
    const auto owned = [&] {
        return desk.bus().interface()->isServiceRegistered(QStringLiteral("org.quillamore.Shell")).value();
    };

    ASSERT_TRUE(extensions("DisableExtension"));
    ASSERT_TRUE(GnomeDesk::waitUntil([&] { return !owned(); }));
    events->clear();
    const pid_t meanwhile = desk.spawn(gtkWayland.command, QStringLiteral("meanwhile.log"));
    ASSERT_GT(meanwhile, 0);
    // its window comes up and takes the focus while nothing listens
    GnomeDesk::waitUntil([] { return false; }, 2000);
    EXPECT_TRUE(events->entries().isEmpty()) << events->entries().constFirst().name.toStdString();

    ASSERT_TRUE(extensions("EnableExtension"));
    ASSERT_TRUE(GnomeDesk::waitUntil([&] { return owned() && shell->version() == 2; }));
    quint64 opened = 0;
    for (const ShellWindow& w : shell->windows()) {
        if (w.pid == meanwhile)
            opened = w.id;
    }
    ASSERT_NE(opened, 0u);
    EXPECT_TRUE(window(before));
    EXPECT_EQ(shell->focusedWindow(), opened);

    events->clear();
    EXPECT_EQ(shell->applyFrames({{opened, QRect(1500, 100, 1500, 800), {}}}), QList<int>{0});
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return events->has(QStringLiteral("WindowChanged"), opened); }));
}

} // namespace
} // namespace quillamore::gnome
