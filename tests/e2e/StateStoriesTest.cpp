#include "Story.h"

#include "model/ProfileStore.h"
#include "platform/x11/X11Windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <variant>

namespace quillamore::e2e {

// Windows as a real desktop has them: maximized in both directions or one, full screen, minimized, on
// another workspace or on all of them, a terminal that sizes itself in character cells, windows that draw
// their own title bar and shadow. A monitor goes and comes back, or blinks, or a pinned layout is taken
// onto other monitors: every window is back where it was and as it was, under each window manager.

namespace {

using WindowManager = desk::Desk::WindowManager;

const QRect monitor2(1440, 0, 1920, 1080);
const QRect monitor1(0, 0, 1440, 900);

// Past the settle delay, the next tick and a placement run on a loaded machine.
constexpr int restoreWaitMs = 20000;

// How a window stands, besides its frame.
struct Standing {
    bool vertical = false; // maximized vertically
    bool horizontal = false;
    bool fullScreen = false;
    bool minimized = false;
    bool sticky = false;
    std::optional<quint32> workspace = 0; // from 0; none when sticky

    friend bool operator==(const Standing&, const Standing&) = default;
};

// What a user sees of a window: where its frame is and how it stands.
struct Look {
    Rect frame; // the window manager's frame around the client, less a shadow the client draws itself
    Standing standing;
    bool mapped = false;
};

std::string describe(const Look& look) {
    const Standing& s = look.standing;
    std::string text = e2e::describe(look.frame);
    if (s.vertical && s.horizontal)
        text += " maximized";
    else if (s.vertical)
        text += " maximized vertically";
    else if (s.horizontal)
        text += " maximized horizontally";
    if (s.fullScreen)
        text += " full screen";
    if (s.minimized)
        text += " minimized";
    if (s.sticky)
        text += " on every workspace";
    if (s.workspace)
        text += " on workspace " + std::to_string(*s.workspace + 1);
    return text;
}

std::string describe(const std::optional<Look>& look) {
    return look ? describe(*look) : std::string("gone");
}

// The test's eyes on the X server: what the window manager shows of each window, read on a connection of
// the test's own, apart from the program's platform layer.
class Eyes {
public:
    Eyes()
        : m_c(desk::Desk::current()->display(), 1.0) {}

    xcb_atom_t atom(const char* name) {
        if (const auto known = m_atoms.find(name); known != m_atoms.end())
            return known->second;
        auto reply = m_c.pending(xcb_intern_atom(m_c.raw(), 0, quint16(std::strlen(name)), name))
                         .take<xcb_intern_atom_reply_t>(x11::deadlineAfter(1));
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        m_atoms.emplace(name, value);
        return value;
    }

    std::vector<quint32> cardinals(xcb_window_t window, const char* property) {
        x11::Pending request = m_c.getProperty(window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 64);
        return x11::cardinals(request.take<xcb_get_property_reply_t>(x11::deadlineAfter(1)).get());
    }

    std::optional<quint32> rootCardinal(const char* property) {
        const auto values = cardinals(m_c.root(), property);
        return values.empty() ? std::nullopt : std::optional<quint32>(values.front());
    }
    std::optional<quint32> currentWorkspace() { return rootCardinal("_NET_CURRENT_DESKTOP"); }
    std::optional<quint32> activeWindow() { return rootCardinal("_NET_ACTIVE_WINDOW"); }

    std::vector<quint32> clients() { return cardinals(m_c.root(), "_NET_CLIENT_LIST"); }

    // The class part of WM_CLASS.
    QByteArray className(xcb_window_t window) {
        x11::Pending request = m_c.getProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
        auto reply = request.take<xcb_get_property_reply_t>(x11::deadlineAfter(1));
        if (!reply)
            return {};
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
        return value.split('\0').value(1);
    }

    // The managed window of that class, once there is one.
    std::optional<quint32> windowOfClass(const QByteArray& name) {
        for (quint32 window : clients())
            if (className(window) == name)
                return window;
        return std::nullopt;
    }

    std::optional<Look> look(quint32 window) {
        const auto deadline = x11::deadlineAfter(1);
        auto geometry =
            m_c.pending(xcb_get_geometry(m_c.raw(), window)).take<xcb_get_geometry_reply_t>(deadline);
        auto origin = m_c.pending(xcb_translate_coordinates(m_c.raw(), window, m_c.root(), 0, 0))
                          .take<xcb_translate_coordinates_reply_t>(deadline);
        auto attributes = m_c.pending(xcb_get_window_attributes(m_c.raw(), window))
                              .take<xcb_get_window_attributes_reply_t>(deadline);
        if (!geometry || !origin || !attributes)
            return std::nullopt;
        Look look;
        look.frame = Rect{double(origin->dst_x), double(origin->dst_y), double(geometry->width),
                          double(geometry->height)};
        const auto extents = cardinals(window, "_NET_FRAME_EXTENTS");
        if (extents.size() == 4)
            look.frame =
                Rect{look.frame.x - extents[0], look.frame.y - extents[2],
                     look.frame.width + extents[0] + extents[1], look.frame.height + extents[2] + extents[3]};
        const auto shadow = cardinals(window, "_GTK_FRAME_EXTENTS");
        if (shadow.size() == 4)
            look.frame =
                Rect{look.frame.x + shadow[0], look.frame.y + shadow[2],
                     look.frame.width - shadow[0] - shadow[1], look.frame.height - shadow[2] - shadow[3]};
        const auto states = cardinals(window, "_NET_WM_STATE");
        const auto has = [&](const char* name) {
            return std::find(states.begin(), states.end(), atom(name)) != states.end();
        };
        Standing& standing = look.standing;
        standing.vertical = has("_NET_WM_STATE_MAXIMIZED_VERT");
        standing.horizontal = has("_NET_WM_STATE_MAXIMIZED_HORZ");
        standing.fullScreen = has("_NET_WM_STATE_FULLSCREEN");
        standing.minimized = has("_NET_WM_STATE_HIDDEN");
        const auto desktop = cardinals(window, "_NET_WM_DESKTOP");
        // openbox shows a window on every workspace by its desktop alone, without the sticky state
        standing.sticky = has("_NET_WM_STATE_STICKY") || (!desktop.empty() && desktop.front() == 0xFFFFFFFFu);
        standing.workspace = std::nullopt;
        if (!standing.sticky && !desktop.empty())
            standing.workspace = desktop.front();
        look.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        return look;
    }

private:
    x11::Connection m_c;
    std::map<std::string, xcb_atom_t> m_atoms;
};

bool onMonitor(const Rect& frame, const QRect& monitor) {
    return monitor.contains(QPoint(int(frame.x + frame.width / 2), int(frame.y + frame.height / 2)));
}

// ---- one desk of every kind of window, under each window manager

// One window of the desk and how the user asked for it.
struct Kind {
    const char* name;
    QString app;
    QString title;
    const char* opening; // desk_client's settings for it; nullptr: a program of its own
    Standing asked;
    bool shadow = false; // draws its own frame and shadow (_GTK_FRAME_EXTENTS)
};

const QString states = QStringLiteral("States");

// The desk_client windows in the order they open, the plain one last; then xterm and the GTK program.
constexpr size_t plainIndex = 7;
const std::vector<Kind> kinds = {
    {"maximized window",
     states,
     QStringLiteral("Maximized"),
     "600x400+1500+60 maximized -1",
     {.vertical = true, .horizontal = true}},
    {"window maximized vertically",
     states,
     QStringLiteral("Tall"),
     "420x300+1560+120 vertical -1",
     {.vertical = true}},
    {"full-screen window",
     states,
     QStringLiteral("Full screen"),
     "600x400+1620+160 fullscreen -1",
     {.fullScreen = true}},
    {"minimized window",
     states,
     QStringLiteral("Minimized"),
     "500x350+1700+200 minimized -1",
     {.minimized = true}},
    {"window on workspace 2",
     states,
     QStringLiteral("Second workspace"),
     "500x350+1800+240 normal 1",
     {.workspace = 1}},
    {"window on every workspace",
     states,
     QStringLiteral("Everywhere"),
     "450x300+1900+280 sticky -1",
     {.sticky = true, .workspace = std::nullopt}},
    {"window with its own shadow",
     states,
     QStringLiteral("Own shadow"),
     "560x380+2700+600 normal -1",
     {},
     true},
    {"plain window", states, QStringLiteral("Plain"), "520x340+2300+640 normal -1", {}},
    {"xterm", QStringLiteral("StatesTerm"), QStringLiteral("Terminal"), nullptr, {}},
    {"gtk3-widget-factory",
     QStringLiteral("Gtk3-widget-factory"),
     QStringLiteral("gtk3-widget-factory"),
     nullptr,
     {}},
};

struct Row {
    WindowManager windowManager;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << desk::Desk::name(row.windowManager).toStdString();
}

class StateStory : public Story {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Story::SetUp());
        // a tray for the program's icon, else it opens its settings window and takes the focus
        ASSERT_TRUE(desk->startPanel({false, true})) << desk->error().toStdString();
        ASSERT_TRUE(home.markOpenedBefore());
    }

    void TearDown() override {
        program.kill();
        for (pid_t helper : helpers)
            desk->end(helper);
        if (desk && desk->isRunning()) {
            desk->stopCompositor();
            if (desk->windowManagerKind() != WindowManager::openbox) {
                EXPECT_TRUE(desk->startWindowManager(WindowManager::openbox)) << desk->error().toStdString();
            }
        }
        Story::TearDown();
        // the tests after these find the standard desk
        if (desk && desk->isRunning()) {
            EXPECT_TRUE(desk->startPanel({})) << desk->error().toStdString();
        }
    }

    // The program started as the session starts it, telling what it does on stderr.
    void startProgram() {
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillamore.*.debug=true"));
        ASSERT_TRUE(program.start(environment));
        ASSERT_TRUE(program.monitors());
    }

    // The program lists the setup (`list --json`).
    bool knows(const QString& key) const {
        const Result listed = program.command({QStringLiteral("list"), QStringLiteral("--json")});
        for (const QJsonValue& value : QJsonDocument::fromJson(listed.out.toUtf8()).array())
            if (value.toObject().value(QStringLiteral("key")).toString() == key)
                return true;
        return false;
    }

    QString status() const { return program.command({QStringLiteral("status")}).out; }

    // Until `status` names another setup than `before`: the program has seen the monitors change.
    testing::AssertionResult noticed(const QString& before) {
        QString said;
        const bool seen = program.runsUntil(
            [&] {
                said = status();
                return !said.isEmpty() && said.section(QLatin1Char('\n'), 0, 0) != before;
            },
            15000);
        if (seen)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "its status stayed " << said.toStdString() << "; its stderr:\n"
                                           << program.stderrText();
    }

    // The titles of the windows the setup's layout does not hold yet.
    QStringList unsaved(const QString& setup, const QList<std::pair<QString, QString>>& named) const {
        const QList<SavedWindow> held = savedWindows(setup);
        QStringList missing;
        for (const auto& [app, title] : named) {
            const bool found = std::any_of(held.begin(), held.end(), [&](const SavedWindow& window) {
                return window.app == app && window.title == title;
            });
            if (!found)
                missing << title;
        }
        return missing;
    }

    // The program's log so far, its last lines: what it captured and restored.
    std::string programLog() {
        const QStringList lines = QString::fromStdString(program.stderrText()).split(u'\n');
        return lines.mid(std::max<qsizetype>(0, lines.size() - 60)).join(u'\n').toStdString();
    }

    pid_t spawnHelper(const QStringList& command, const QString& log) {
        const pid_t helper = desk->spawn(command, log);
        helpers.push_back(helper);
        return helper;
    }

    std::vector<std::optional<Look>> lookNow() {
        std::vector<std::optional<Look>> looks;
        for (quint32 window : windows)
            looks.push_back(eyes.look(window));
        return looks;
    }

    // The windows that are not where and as they were.
    std::vector<size_t> differing(const std::vector<std::optional<Look>>& before) {
        std::vector<size_t> changed;
        const auto now = lookNow();
        for (size_t i = 0; i < windows.size(); ++i)
            if (!now[i] || !before[i] || !within2(now[i]->frame, before[i]->frame) ||
                !(now[i]->standing == before[i]->standing))
                changed.push_back(i);
        return changed;
    }

    // The whole desk at half size into the folder, on the canvas of both monitors when one is away.
    void picture(const QString& folder, const QString& file) {
        const QString whole = desk->tempDir() + QStringLiteral("/root.png");
        ASSERT_EQ(
            desk->run({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), whole}),
            0);
        ASSERT_EQ(
            desk->run({QStringLiteral("convert"), whole, QStringLiteral("-background"),
                       QStringLiteral("#30343b"), QStringLiteral("-extent"), QStringLiteral("3360x1080"),
                       QStringLiteral("-resize"), QStringLiteral("1680x"), QDir(folder).filePath(file)}),
            0);
    }

    Eyes eyes;
    std::vector<pid_t> helpers;
    std::vector<quint32> windows; // the story's windows, in its order
};

class EveryKindOfWindow : public StateStory, public testing::WithParamInterface<Row> {
protected:
    // Opens every kind on monitor 2, each in the state asked, the plain window last with the focus.
    void openEveryKind() {
        // the states asked for by client messages once the window is managed, as applications ask later:
        // openbox and fluxbox do not manage a window mapped straight onto a hidden workspace (no WM_STATE)
        QStringList arguments{QStringLiteral("--class"), QStringLiteral("states,States"),
                              QStringLiteral("--ask"), QStringLiteral("message")};
        for (const Kind& kind : kinds) {
            if (!kind.opening)
                continue;
            const QStringList opening = QString::fromLatin1(kind.opening).split(u' ');
            arguments << QStringLiteral("--title") << kind.title << QStringLiteral("--geometry") << opening[0]
                      << QStringLiteral("--state") << opening[1] << QStringLiteral("--desktop") << opening[2];
            if (kind.shadow)
                arguments << QStringLiteral("--csd") << QStringLiteral("24,24,18,30");
            arguments << QStringLiteral("--open") << QStringLiteral("1");
        }
        client = desk->startClient(arguments, 30000);
        ASSERT_NE(client, nullptr);
        const QString log = QStringLiteral("clients.log");
        spawnHelper({QStringLiteral("xterm"), QStringLiteral("-class"), QStringLiteral("StatesTerm"),
                     QStringLiteral("-title"), QStringLiteral("Terminal"), QStringLiteral("-geometry"),
                     QStringLiteral("80x24+2700+80")},
                    log);
        spawnHelper({QStringLiteral("env"), QStringLiteral("GDK_BACKEND=x11"),
                     QStringLiteral("NO_AT_BRIDGE=1"), QStringLiteral("HOME=") + desk->tempDir(),
                     QStringLiteral("gtk3-widget-factory")},
                    log);
        std::optional<quint32> terminal, factory;
        ASSERT_TRUE(desk::Desk::waitUntil(
            [&] {
                terminal = eyes.windowOfClass("StatesTerm");
                factory = eyes.windowOfClass("Gtk3-widget-factory");
                return terminal && factory && eyes.look(*factory).value_or(Look{}).mapped;
            },
            20000))
            << "xterm or gtk3-widget-factory did not show";
        // it opens where the window manager puts it; the user takes it onto monitor 2
        ASSERT_EQ(desk->run({QStringLiteral("xdotool"), QStringLiteral("windowmove"),
                             QString::number(*factory), QStringLiteral("1700"), QStringLiteral("180")}),
                  0);
        ASSERT_TRUE(desk::Desk::waitUntil(
            [&] { return onMonitor(eyes.look(*factory).value_or(Look{}).frame, monitor2); }, 5000))
            << "gtk3-widget-factory stayed at " << describe(eyes.look(*factory));

        windows = client->windows();
        windows.push_back(*terminal);
        windows.push_back(*factory);
        ASSERT_EQ(windows.size(), kinds.size());
        plain = windows[plainIndex];
        // the plain window has the focus, as the last one the user clicked
        ASSERT_EQ(
            desk->run({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QString::number(plain)}),
            0);
        ASSERT_TRUE(desk::Desk::waitUntil([&] { return eyes.activeWindow() == plain; }))
            << "the plain window did not take the focus";
    }

    // Every window as the user asked for it, on monitor 2, before the program starts.
    void checkAsAsked(const QString& wm) {
        for (size_t i = 0; i < kinds.size(); ++i) {
            const Kind& kind = kinds[i];
            const std::optional<Look> look = eyes.look(windows[i]);
            ASSERT_TRUE(look) << wm.toStdString() << ": the " << kind.name << " is gone";
            EXPECT_TRUE(onMonitor(look->frame, monitor2))
                << wm.toStdString() << ": the " << kind.name << " is not on monitor 2: " << describe(look);
            EXPECT_TRUE(look->standing == kind.asked)
                << wm.toStdString() << ": the " << kind.name << " did not take its state: " << describe(look);
            if (kind.shadow) {
                EXPECT_EQ(eyes.cardinals(windows[i], "_GTK_FRAME_EXTENTS").size(), 4u)
                    << wm.toStdString() << ": the " << kind.name << " has no _GTK_FRAME_EXTENTS";
            }
        }
    }

    // The kind of the window, for the messages.
    std::string nameOf(std::optional<quint32> window) const {
        for (size_t i = 0; i < windows.size(); ++i)
            if (window == windows[i])
                return kinds[i].name;
        return window ? "window " + std::to_string(*window) : std::string("no window");
    }

    quint32 plain = 0;
};

TEST_P(EveryKindOfWindow, ComesBackWhereAndAsItWasAfterTheMonitorIsReplugged) {
    const WindowManager kind = GetParam().windowManager;
    const QString wm = desk::Desk::name(kind);
    if (kind != WindowManager::openbox) {
        ASSERT_TRUE(desk->startWindowManager(kind)) << desk->error().toStdString();
    }
    ASSERT_TRUE(desk->startCompositor()) << desk->error().toStdString();
    ASSERT_NO_FATAL_FAILURE(openEveryKind());
    ASSERT_NO_FATAL_FAILURE(checkAsAsked(wm));
    const auto before = lookNow();
    const std::optional<quint32> workspace = eyes.currentWorkspace();
    const std::optional<quint32> focused = eyes.activeWindow();
    ASSERT_TRUE(workspace && focused);

    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QString withBoth = hands->setup();
    QList<std::pair<QString, QString>> named;
    for (const Kind& each : kinds)
        named.append({each.app, each.title});
    // its first sample of them is on disk
    if (!program.runsUntil([&] { return unsaved(withBoth, named).isEmpty(); }, 15000)) {
        ADD_FAILURE() << wm.toStdString() << ": the program saved no "
                      << unsaved(withBoth, named).join(", ").toStdString() << "; its log:\n"
                      << programLog();
    }

    const QString seen = status().section(QLatin1Char('\n'), 0, 0);
    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    ASSERT_TRUE(desk::Desk::waitUntil(
        [&] {
            const auto now = eyes.look(windows[plainIndex]);
            return now && !within2(now->frame, before[plainIndex]->frame);
        },
        5000))
        << wm.toStdString() << " left the plain window on the unplugged monitor";
    ASSERT_TRUE(noticed(seen));
    const std::optional<quint32> focusedAway = eyes.activeWindow();
    ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY1"), QStringLiteral("1920x1080"),
                           QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    ASSERT_FALSE(differing(before).empty()) << "nothing for the program to put back";
    const std::optional<quint32> focusedBack = eyes.activeWindow();

    // until the user sees everything as it was and the program says its placement is over: the windows
    // are back before it gives the focus back
    program.runsUntil(
        [&] {
            return differing(before).empty() && eyes.currentWorkspace() == workspace &&
                   eyes.activeWindow() == focused && status().contains(QStringLiteral("Status: Monitoring"));
        },
        restoreWaitMs);
    const auto after = lookNow();
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_TRUE(after[i] && within2(after[i]->frame, before[i]->frame) &&
                    after[i]->standing == before[i]->standing)
            << wm.toStdString() << ": the " << kinds[i].name << " was " << describe(before[i]) << ", now "
            << describe(after[i]);
    }
    EXPECT_EQ(eyes.currentWorkspace(), workspace) << wm.toStdString() << ": another workspace shows";
    EXPECT_EQ(eyes.activeWindow(), focused)
        << wm.toStdString() << ": the " << nameOf(eyes.activeWindow()) << " has the focus, not the "
        << nameOf(focused) << "; while monitor 2 was away the " << nameOf(focusedAway)
        << " had it, right after the replug the " << nameOf(focusedBack);
    if (HasFailure())
        ADD_FAILURE() << "status: " << status().toStdString() << "; the program's log:\n" << programLog();
    EXPECT_TRUE(program.endsWithTerm());
}

INSTANTIATE_TEST_SUITE_P(States, EveryKindOfWindow,
                         testing::Values(Row{WindowManager::openbox}, Row{WindowManager::icewm},
                                         Row{WindowManager::fluxbox}),
                         [](const testing::TestParamInfo<Row>& row) {
                             return desk::Desk::name(row.param.windowManager).toStdString();
                         });

// ---- a monitor that blinks

TEST_F(StateStory, AMonitorThatBlinksGetsItsWindowsBack) {
    client = desk->startClient({"--class",    "states,States",    "--ask",      "message",
                                "--title",    "Maximized",        "--geometry", "600x400+1500+60",
                                "--state",    "maximized",        "--open",     "1",
                                "--state",    "normal",           "--title",    "Plain",
                                "--geometry", "520x340+2300+500", "--open",     "1"});
    ASSERT_NE(client, nullptr);
    const quint32 maximized = client->windows()[0];
    const quint32 plainWindow = client->windows()[1];
    const std::optional<Look> maximizedBefore = eyes.look(maximized);
    const std::optional<Look> plainBefore = eyes.look(plainWindow);
    ASSERT_TRUE(maximizedBefore && plainBefore);
    ASSERT_TRUE(maximizedBefore->standing.vertical && maximizedBefore->standing.horizontal)
        << describe(maximizedBefore);

    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QString setup = hands->setup();
    ASSERT_TRUE(program.runsUntil(
        [&] {
            return unsaved(setup, {{states, QStringLiteral("Maximized")}, {states, QStringLiteral("Plain")}})
                .isEmpty();
        },
        15000))
        << "nothing saved; its log:\n"
        << programLog();

    // off and on again 50 ms apart, from one shell, as a loose cable or a monitor waking does
    ASSERT_EQ(desk->run({QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("xrandr --output DUMMY1 --off; sleep 0.05; "
                                        "xrandr --output DUMMY1 --mode desk1920x1080 --right-of DUMMY0")}),
              0);
    ASSERT_TRUE(desk::Desk::waitUntil([&] { return desk->monitorCount() == 2; }));
    // openbox gathered them onto monitor 1 meanwhile and leaves them there
    const std::optional<Look> plainBlinked = eyes.look(plainWindow);
    const std::optional<Look> maximizedBlinked = eyes.look(maximized);
    ASSERT_TRUE(plainBlinked && maximizedBlinked);
    ASSERT_FALSE(within2(plainBlinked->frame, plainBefore->frame))
        << "openbox did not move the plain window: " << describe(plainBlinked);
    ASSERT_FALSE(within2(maximizedBlinked->frame, maximizedBefore->frame))
        << "openbox did not move the maximized window: " << describe(maximizedBlinked);

    QElapsedTimer sinceBlink;
    sinceBlink.start();
    const auto back = [&] {
        const auto p = eyes.look(plainWindow);
        const auto m = eyes.look(maximized);
        return p && m && within2(p->frame, plainBefore->frame) && p->standing == plainBefore->standing &&
               within2(m->frame, maximizedBefore->frame) && m->standing == maximizedBefore->standing;
    };
    EXPECT_TRUE(program.runsUntil(back, restoreWaitMs))
        << "the plain window is " << describe(eyes.look(plainWindow)) << ", was " << describe(plainBefore)
        << "; the maximized window is " << describe(eyes.look(maximized)) << ", was "
        << describe(maximizedBefore) << "; status: " << status().toStdString() << "; the program's log:\n"
        << programLog();
    RecordProperty("backAfterMs", int(sinceBlink.elapsed()));
}

// ---- a pinned layout with a maximized and a full-screen window, onto other monitors

TEST_F(StateStory, APinnedMaximizedAndFullScreenWindowStayThatWayOnTheDisplayChosenInTheNotice) {
    client = desk->startClient({"--class",    "states,States",
                                "--ask",      "message",
                                "--title",    "Left note",
                                "--geometry", "400x300+100+120",
                                "--open",     "1",
                                "--title",    "Maximized",
                                "--geometry", "600x400+1500+60",
                                "--state",    "maximized",
                                "--open",     "1",
                                "--title",    "Full screen",
                                "--geometry", "600x400+2000+300",
                                "--state",    "fullscreen",
                                "--open",     "1"});
    ASSERT_NE(client, nullptr);
    const quint32 maximized = client->windows()[1];
    const quint32 full = client->windows()[2];
    const QString twoMonitors = hands->setup();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QString pin = QStringLiteral("Both monitors");
    const Result pinned = program.command({QStringLiteral("pin"), pin});
    ASSERT_EQ(pinned.code, 0) << pinned;

    // other hardware: the right monitor gone, a smaller one in its place; the two windows, neither
    // maximized nor full screen any more, on the new monitor
    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY2"), QStringLiteral("1280x1024"),
                           QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    const QString spare = hands->setup();
    ASSERT_NE(spare, twoMonitors);
    // settled: its first sample made the new setup known
    ASSERT_TRUE(program.runsUntil([&] { return knows(spare); }, 20000)) << programLog();
    desk->requestState(maximized, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    desk->requestState(full, false, "_NET_WM_STATE_FULLSCREEN");
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        const auto m = eyes.look(maximized);
        const auto f = eyes.look(full);
        return m && f && !m->standing.vertical && !m->standing.horizontal && !f->standing.fullScreen;
    })) << "the window manager kept their states";
    ASSERT_TRUE(hands->move(states, QStringLiteral("Maximized"), Rect{1500, 100, 500, 400}));
    ASSERT_TRUE(hands->move(states, QStringLiteral("Full screen"), Rect{1700, 500, 500, 400}));

    // the pin lives with the setup it was made on: the settings window's Layouts pane, that setup picked
    // by typing the first letter its name shares with the connected one; then New layout…, the pin's
    // row, Restore
    const Result second = program.command({});
    ASSERT_EQ(second.code, 0) << second;
    ASSERT_TRUE(program.runsUntil([] { return hasKeyboard(settingsWindow()); }))
        << "no settings window with the keyboard; stderr:\n"
        << programLog();
    for (const char* key : {"Tab", "space", "Tab", "Tab", "2", "Tab", "Tab", "Tab", "space"})
        ASSERT_TRUE(press(QString::fromLatin1(key)));
    ASSERT_TRUE(program.runsUntil([] { return hasKeyboard(notice()); })) << "no notice; stderr:\n"
                                                                         << programLog();
    // the right monitor's windows to the left one, then "Restore Anyway"
    for (const char* key : {"Tab", "Up", "Tab", "space"})
        ASSERT_TRUE(press(QString::fromLatin1(key)));

    const auto done = [&] {
        const auto m = eyes.look(maximized);
        const auto f = eyes.look(full);
        return m && f && m->standing.vertical && m->standing.horizontal && onMonitor(m->frame, monitor1) &&
               f->standing.fullScreen && within2(f->frame, Rect{0, 0, 1440, 900});
    };
    EXPECT_TRUE(program.runsUntil(done, 15000))
        << "the maximized window is " << describe(eyes.look(maximized)) << ", the full-screen window is "
        << describe(eyes.look(full)) << ", both wanted on monitor 1 " << e2e::describe(Rect{0, 0, 1440, 900})
        << "; the program's log:\n"
        << programLog();
    EXPECT_FALSE(notice().has_value());
}

// ---- pictures for the docs: QUILLAMORE_SCREENSHOTS=folder runs it

// Windows in their states on monitor 2 under openbox, before the unplug (states-before.png), with monitor 2
// away (states-unplugged.png) and after the program put them back (states-after.png).
TEST_F(StateStory, PicturesOfWindowsBackInTheirStates) {
    const QString folder = qEnvironmentVariable("QUILLAMORE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLAMORE_SCREENSHOTS names no folder";
    desk->run({QStringLiteral("xsetroot"), QStringLiteral("-solid"), QStringLiteral("#5b7684")});
    client = desk->startClient({"--class",    "states,States",
                                "--ask",      "message",
                                "--title",    "Maximized vertically",
                                "--geometry", "460x300+1480+60",
                                "--state",    "vertical",
                                "--open",     "1",
                                "--title",    "Maximized horizontally",
                                "--geometry", "600x260+1600+760",
                                "--state",    "horizontal",
                                "--open",     "1",
                                "--title",    "Minimized",
                                "--geometry", "500x350+2000+200",
                                "--state",    "minimized",
                                "--open",     "1",
                                "--title",    "On workspace 2",
                                "--geometry", "500x350+2100+250",
                                "--state",    "normal",
                                "--desktop",  "1",
                                "--open",     "1",
                                "--desktop",  "-1",
                                "--title",    "Plain",
                                "--geometry", "520x340+2000+120",
                                "--open",     "1"});
    ASSERT_NE(client, nullptr);
    spawnHelper({QStringLiteral("xterm"), QStringLiteral("-class"), QStringLiteral("StatesTerm"),
                 QStringLiteral("-title"), QStringLiteral("Terminal"), QStringLiteral("-geometry"),
                 QStringLiteral("80x24+2700+120"), QStringLiteral("-e"), QStringLiteral("sh")},
                QStringLiteral("clients.log"));
    std::optional<quint32> terminal;
    ASSERT_TRUE(desk::Desk::waitUntil(
        [&] {
            terminal = eyes.windowOfClass("StatesTerm");
            return terminal && eyes.look(*terminal).value_or(Look{}).mapped;
        },
        10000));
    windows = client->windows();
    windows.push_back(*terminal);
    const auto before = lookNow();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(program.runsFor(6000));
    ASSERT_NO_FATAL_FAILURE(picture(folder, QStringLiteral("states-before.png")));

    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    ASSERT_TRUE(program.runsFor(2000));
    ASSERT_NO_FATAL_FAILURE(picture(folder, QStringLiteral("states-unplugged.png")));
    ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY1"), QStringLiteral("1920x1080"),
                           QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    EXPECT_TRUE(program.runsUntil([&] { return differing(before).empty(); }, restoreWaitMs)) << programLog();
    ASSERT_NO_FATAL_FAILURE(picture(folder, QStringLiteral("states-after.png")));
}

} // namespace

} // namespace quillamore::e2e
