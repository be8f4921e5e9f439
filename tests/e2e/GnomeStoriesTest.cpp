#include "FakeLogind.h"
#include "GnomeDesk.h"
#include "GnomeSession.h"
#include "Interruptions.h"
#include "Program.h"
#include "ProgramHome.h"
#include "ShellClient.h"

#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace quillamore::e2e {

// The installed program in GNOME on Wayland, on a headless GNOME Shell with the program's extension
// installed from the program's own share folder: a native Wayland window (gtk3-demo) and an XWayland
// one (xterm) go where the user put them, by the program alone or on its commands. The test's hands
// are the extension's interface, on a connection of the test's own.

namespace {

using gnome::GnomeDesk;
using gnome::ShellClient;
using gnome::ShellWindow;

const QString wayland = QStringLiteral("a Wayland window");
const QString xwayland = QStringLiteral("an XWayland window");

const QStringList waylandCommand = {QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("gtk3-demo")};
const QStringList xwaylandCommand = {QStringLiteral("xterm"), QStringLiteral("-geometry"),
                                     QStringLiteral("80x24+100+100")};

// mutter's layout as the desk lays it out: the primary on the left, the second monitor right of it.
const QRect leftMonitor{0, 0, 1440, 900};
const QRect rightMonitor{1440, 0, 1920, 1080};
const QRect anywhere = leftMonitor.united(rightMonitor);

// Where the user keeps them, by top-left corner: both on the right monitor, away from where mutter
// would put them.
using Arrangement = QMap<QString, QPoint>;
const Arrangement atHome{{wayland, QPoint(1700, 240)}, {xwayland, QPoint(2700, 560)}};
// Where the user puts them on the left monitor while the right one is away.
const Arrangement meanwhile{{wayland, QPoint(60, 90)}, {xwayland, QPoint(880, 420)}};
// Elsewhere on both monitors, apart from home.
const Arrangement elsewhere{{wayland, QPoint(120, 100)}, {xwayland, QPoint(1600, 600)}};

// Past the settle delay, the next tick and a placement run on a loaded machine.
constexpr int restoreWaitMs = 20000;

bool within2(const QPoint& a, const QPoint& b) {
    return std::abs(a.x() - b.x()) <= 2 && std::abs(a.y() - b.y()) <= 2;
}

std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class GnomeStory : public testing::Test {
protected:
    void SetUp() override {
        if (!GnomeDesk::available())
            GTEST_SKIP() << "gnome-shell, Xwayland or dbus-daemon is not installed";
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(home.markOpenedBefore());
        GnomeDesk::Options options;
        options.fractionalScaling = fractional;
        // the extension as the program's installation lays it out
        options.extensionFolder = installedExtension();
        ASSERT_TRUE(QFileInfo::exists(options.extensionFolder + QStringLiteral("/metadata.json")))
            << options.extensionFolder.toStdString();
        ASSERT_TRUE(desk.start(options)) << desk.error().toStdString();
        shell.emplace(desk.bus());
        // the session's logind is there before the program asks for it, on the desk's system bus
        logind.emplace();
        ASSERT_TRUE(logind->isRegistered());
    }

    void TearDown() override {
        // the session's end: the program goes by itself, with status 0, its GNOME services torn down
        if (program.isRunning() && !HasFailure()) {
            EXPECT_TRUE(program.endsWithTerm());
        }
        program.kill();
        logind.reset();
        shell.reset();
        desk.stop();
    }

    // Opens the window and waits until the shell lists it with a size.
    void open(const QString& name) {
        const pid_t pid = desk.spawn(name == wayland ? waylandCommand : xwaylandCommand,
                                     QString(name).replace(u' ', u'-') + QStringLiteral(".log"));
        ASSERT_GT(pid, 0);
        const std::optional<ShellWindow> window = shell->listedWindow(pid);
        ASSERT_TRUE(window) << "the shell never listed " << name.toStdString();
        windows.insert(name, window->id);
    }

    std::optional<QRect> frame(const QString& name) {
        for (const ShellWindow& w : shell->windows())
            if (w.id == windows.value(name))
                return w.frame;
        return std::nullopt;
    }

    // Moves the window's top-left corner there, its size kept, and waits until the shell has it there.
    testing::AssertionResult move(const QString& name, const QPoint& corner) {
        const std::optional<QRect> now = frame(name);
        if (!now)
            return testing::AssertionFailure() << "no " << name.toStdString() << " to move";
        const QList<int> results =
            shell->applyFrames({{windows.value(name), QRect(corner, now->size()), {}}});
        if (results != QList<int>{0})
            return testing::AssertionFailure() << "the shell refused to move " << name.toStdString();
        std::optional<QRect> there;
        if (!GnomeDesk::waitUntil([&] {
                there = frame(name);
                return there && within2(there->topLeft(), corner);
            }))
            return testing::AssertionFailure() << "the shell left " << name.toStdString() << " at "
                                               << (there ? describe(*there) : std::string("gone"));
        return testing::AssertionSuccess();
    }

    void arrange(const Arrangement& arrangement) {
        for (auto it = arrangement.cbegin(); it != arrangement.cend(); ++it)
            ASSERT_TRUE(move(it.key(), it.value()));
    }

    testing::AssertionResult at(const Arrangement& wanted, int tolerance = 2) {
        std::string seen;
        bool all = true;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            const std::optional<QRect> now = frame(it.key());
            all = all && now && std::abs(now->x() - it.value().x()) <= tolerance &&
                  std::abs(now->y() - it.value().y()) <= tolerance;
            seen += (seen.empty() ? "" : "; ") + it.key().toStdString() + " " +
                    (now ? describe(*now) : std::string("gone"));
        }
        if (all)
            return testing::AssertionSuccess() << seen;
        return testing::AssertionFailure() << "the windows are at " << seen;
    }

    // Back where they were, by the program alone.
    testing::AssertionResult comeBackTo(const Arrangement& wanted, int timeoutMs = restoreWaitMs) {
        return program.comesTo([&] { return at(wanted); }, timeoutMs);
    }

    // A window of the program's with the title is on screen, its middle within the area.
    bool shown(const QString& title, const QRect& within) const {
        for (const ShownWindow& w : shownWindows(desk.x11Display()))
            if (w.title == title && within.contains(w.rect.center()))
                return true;
        return false;
    }

    // The two windows where the user keeps them, and the program started with them there, watching.
    void startWithWindowsAtHome() {
        ASSERT_NO_FATAL_FAILURE(open(wayland));
        ASSERT_NO_FATAL_FAILURE(open(xwayland));
        ASSERT_NO_FATAL_FAILURE(arrange(atHome));
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.monitors());
        // its first capture saw them at home: the saved setup lists both
        ASSERT_TRUE(program.runsUntil(
            [&] {
                return program.command({QStringLiteral("list")}).out.contains(QStringLiteral("2 windows"));
            },
            15000))
            << program.command({QStringLiteral("list")}) << "; its stderr:\n"
            << program.stderrText();
    }

    bool fractional = false; // set before SetUp
    GnomeDesk desk;
    std::optional<ShellClient> shell;
    std::optional<FakeLogind> logind;
    QMap<QString, quint64> windows; // by name, mutter's ids
    desk::ProgramHome home;
    Program program{home};
};

// ---- the monitor away and back, while the user looks or behind the lock screen

const Interruption interruptions[] = {unplugged, whileLocked};

class GnomeInterrupted : public GnomeStory, public testing::WithParamInterface<Interruption> {};

// mutter puts windows it moved off an unplugged monitor back by itself when they were left alone; the
// user moves them meanwhile, as users do, and the program puts them back.
TEST_P(GnomeInterrupted, TheWindowsComeBackWhereTheUserHadThem) {
    const Interruption& interruption = GetParam();
    ASSERT_NO_FATAL_FAILURE(startWithWindowsAtHome());
    if (interruption.begin) {
        interruption.begin(*logind);
        ASSERT_TRUE(program.says(QLatin1String(interruption.meanwhile))) << "the program did not see it";
    }
    const QString withBoth = program.status().section(u'\n', 0, 0);
    ASSERT_TRUE(desk.unplug(QStringLiteral("Meta-1")));
    ASSERT_TRUE(program.noticed(withBoth, QLatin1String(interruption.meanwhile)));
    ASSERT_NO_FATAL_FAILURE(arrange(meanwhile));
    ASSERT_TRUE(desk.resetMonitors());
    ASSERT_FALSE(at(atHome)) << "nothing for the program to put back";
    if (interruption.end)
        interruption.end(*logind);
    EXPECT_TRUE(comeBackTo(atHome));
}

INSTANTIATE_TEST_SUITE_P(Session, GnomeInterrupted, testing::ValuesIn(interruptions), interruptionName);

// Windows the program put on display 2 are, for mutter, on display 2 from then on, as when a user drags
// them there: with the program paused, twice away and back, mutter alone brings them back there and
// leaves them, never taking them to the display they opened on.
TEST_F(GnomeStory, MutterKeepsWindowsOnTheDisplayTheyWerePutOnThroughTwoReplugs) {
    ASSERT_NO_FATAL_FAILURE(startWithWindowsAtHome());
    const Result paused = program.command({QStringLiteral("pause")});
    ASSERT_EQ(paused.code, 0) << paused;
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE("replug " + std::to_string(cycle));
        ASSERT_TRUE(desk.unplug(QStringLiteral("Meta-1")));
        ASSERT_TRUE(GnomeDesk::waitUntil([&] {
            return leftMonitor.contains(frame(wayland).value_or(QRect()));
        })) << "mutter did not take them onto the display left";
        ASSERT_TRUE(desk.resetMonitors());
        // mutter's return rounds their relative place by a pixel or two
        const auto near = [&] { return at(atHome, 4); };
        EXPECT_TRUE(program.comesTo(near, 5000));
        EXPECT_FALSE(program.runsUntil([&] { return !near(); }, 2000)) << near().message();
    }
}

// A scaled second monitor (GNOME 49 scales fractionally by itself): its windows come back at the same
// logical frames after it was away, and "move window to display 2" puts one inside it.
class GnomeScaled : public GnomeStory, public testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        fractional = true;
        GnomeStory::SetUp();
    }

    bool plugScaled() {
        return desk.applyMonitors({{QStringLiteral("Meta-0"), 0, 0, true, 1},
                                   {QStringLiteral("Meta-1"), 1440, 0, false, GetParam()}});
    }

    QRect scaledMonitor() const {
        return QRect(1440, 0, int(std::lround(1920 / GetParam())), int(std::lround(1080 / GetParam())));
    }
};

TEST_P(GnomeScaled, WindowsComeBackAtTheirLogicalFramesAndMoveInside) {
    ASSERT_TRUE(plugScaled()) << desk.error().toStdString();
    const QRect monitor = scaledMonitor();
    ASSERT_EQ(shell->monitors().value(1).geometry, monitor)
        << "mutter does not lay the monitors out in logical pixels";
    // both on the scaled monitor, where mutter would not put them
    const Arrangement onScaled{
        {wayland, monitor.topLeft() + QPoint(60, 40)},
        {xwayland, monitor.topLeft() + QPoint(monitor.width() / 3, monitor.height() / 3)}};
    ASSERT_NO_FATAL_FAILURE(open(wayland));
    ASSERT_NO_FATAL_FAILURE(open(xwayland));
    ASSERT_NO_FATAL_FAILURE(arrange(onScaled));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.monitors());
    ASSERT_TRUE(program.runsUntil(
        [&] { return program.command({QStringLiteral("list")}).out.contains(QStringLiteral("2 windows")); },
        15000))
        << program.stderrText();
    QMap<QString, QSize> sizes;
    for (const QString& name : {wayland, xwayland})
        sizes.insert(name, frame(name).value_or(QRect()).size());

    const QString withBoth = program.status().section(u'\n', 0, 0);
    ASSERT_TRUE(desk.unplug(QStringLiteral("Meta-1")));
    ASSERT_TRUE(program.noticed(withBoth, QLatin1String(unplugged.meanwhile)));
    ASSERT_NO_FATAL_FAILURE(arrange(meanwhile));
    ASSERT_TRUE(plugScaled());
    EXPECT_TRUE(comeBackTo(onScaled));
    for (const QString& name : {wayland, xwayland}) {
        const QSize now = frame(name).value_or(QRect()).size();
        EXPECT_LE(std::abs(now.width() - sizes.value(name).width()), 13) << name.toStdString();
        EXPECT_LE(std::abs(now.height() - sizes.value(name).height()), 13) << name.toStdString();
    }

    // a new window, opened last and so focused, onto display 2
    const QString another = QStringLiteral("another XWayland window");
    const pid_t pid = desk.spawn(xwaylandCommand, QStringLiteral("another.log"));
    ASSERT_GT(pid, 0);
    const std::optional<ShellWindow> opened = shell->listedWindow(pid);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(GnomeDesk::waitUntil([&] { return shell->focusedWindow() == opened->id; }))
        << "it never got the focus";
    const Result moved = program.command({QStringLiteral("move-window"), QStringLiteral("2")});
    EXPECT_EQ(moved.code, 0) << moved;
    std::optional<QRect> now;
    EXPECT_TRUE(program.runsUntil(
        [&] {
            for (const ShellWindow& w : shell->windows())
                if (w.id == opened->id)
                    now = w.frame;
            return now && monitor.contains(*now);
        },
        5000))
        << "it is at " << (now ? describe(*now) : std::string("gone")) << ", display 2 at "
        << describe(monitor);
}

INSTANTIATE_TEST_SUITE_P(Monitor2, GnomeScaled, testing::Values(2.0, 1.5),
                         [](const testing::TestParamInfo<double>& scale) {
                             return scale.param == 2.0 ? std::string("scale2") : std::string("scale1_5");
                         });

// ---- on the user's commands

TEST_F(GnomeStory, APinnedLayoutComesBackOnRequest) {
    ASSERT_NO_FATAL_FAILURE(startWithWindowsAtHome());
    const Result pinned = program.command({QStringLiteral("pin"), QStringLiteral("Desk")});
    ASSERT_EQ(pinned.code, 0) << pinned;
    ASSERT_NO_FATAL_FAILURE(arrange(elsewhere));
    const Result restored =
        program.command({QStringLiteral("restore"), QStringLiteral("--pin"), QStringLiteral("Desk")});
    EXPECT_EQ(restored.code, 0) << restored;
    EXPECT_TRUE(comeBackTo(atHome, 10000));
}

// The focused window goes to display 2, a Wayland one as well as an XWayland one: the program moves
// them through the extension, never through XWayland, which knows nothing of the Wayland window.
TEST_F(GnomeStory, TheFocusedWindowMovesToDisplay2) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.monitors());
    // the settings window opens once the program has given up waiting for a tray, and takes the focus
    ASSERT_TRUE(program.runsUntil([&] { return shown(QStringLiteral("Quillamore Settings"), anywhere); }))
        << "no settings window; its stderr:\n"
        << program.stderrText();
    for (const QString& name : {wayland, xwayland}) {
        SCOPED_TRACE(name.toStdString());
        // opened last, it has the focus
        ASSERT_NO_FATAL_FAILURE(open(name));
        ASSERT_TRUE(move(name, QPoint(200, 150)));
        ASSERT_TRUE(GnomeDesk::waitUntil([&] { return shell->focusedWindow() == windows.value(name); }))
            << "it never got the focus";
        const QSize size = frame(name).value_or(QRect()).size();
        const Result moved = program.command({QStringLiteral("move-window"), QStringLiteral("2")});
        EXPECT_EQ(moved.code, 0) << moved;
        std::optional<QRect> now;
        EXPECT_TRUE(program.runsUntil(
            [&] {
                now = frame(name);
                return now && rightMonitor.contains(*now);
            },
            5000))
            << "it is at " << (now ? describe(*now) : std::string("gone"));
        if (now) {
            EXPECT_LE(std::abs(now->width() - size.width()), 13) << describe(*now);
        }
    }
}

// ---- the program's own windows, X11 ones through XWayland

// GNOME has no tray without an extension for one: the settings window opens instead, and the display
// numbers show on their displays.
TEST_F(GnomeStory, WithoutATrayItOpensItsSettingsAndShowsTheDisplayNumbers) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.monitors());
    EXPECT_TRUE(program.runsUntil([&] { return shown(QStringLiteral("Quillamore Settings"), anywhere); }))
        << "no settings window; its stderr:\n"
        << program.stderrText();

    const Result identify = program.command({QStringLiteral("identify")});
    ASSERT_EQ(identify.code, 0) << identify;
    EXPECT_TRUE(program.runsUntil([&] {
        return shown(QStringLiteral("Quillamore"), leftMonitor) &&
               shown(QStringLiteral("Quillamore"), rightMonitor);
    })) << "the display numbers did not show on both displays";
}

} // namespace

} // namespace quillamore::e2e
