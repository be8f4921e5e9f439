#include "GnomeDesk.h"
#include "GnomeSession.h"
#include "ShellClient.h"
#include "WaylandStory.h"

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

// mutter's layout as the desk lays it out: the primary on the left, the second monitor right of it.
const QRect leftMonitor{0, 0, 1440, 900};
const QRect rightMonitor{1440, 0, 1920, 1080};
const QRect anywhere = leftMonitor.united(rightMonitor);

// Where the user keeps them, by top-left corner: both on the right monitor, away from where mutter
// would put them.
const Arrangement atHome{{wayland, QPoint(1700, 240)}, {xwayland, QPoint(2700, 560)}};
// Where the user puts them on the left monitor while the right one is away.
const Arrangement meanwhile{{wayland, QPoint(60, 90)}, {xwayland, QPoint(880, 420)}};
// Elsewhere on both monitors, apart from home.
const Arrangement elsewhere{{wayland, QPoint(120, 100)}, {xwayland, QPoint(1600, 600)}};

class GnomeStory : public WaylandStory {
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

    // the shell lists it with a size
    void open(const QString& name) override {
        const pid_t pid = desk.spawn(name == wayland ? waylandCommand : xwaylandCommand,
                                     QString(name).replace(u' ', u'-') + QStringLiteral(".log"));
        ASSERT_GT(pid, 0);
        const std::optional<ShellWindow> window = shell->listedWindow(pid);
        ASSERT_TRUE(window) << "the shell never listed " << name.toStdString();
        windows.insert(name, window->id);
    }

    std::optional<QRect> frame(const QString& name) override {
        for (const ShellWindow& w : shell->windows())
            if (w.id == windows.value(name))
                return w.frame;
        return std::nullopt;
    }

    testing::AssertionResult move(const QString& name, const QPoint& corner) override {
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

    bool unplugSecond() override { return desk.unplug(QStringLiteral("Meta-1")); }
    bool replugSecond() override { return desk.resetMonitors(); }
    void moveMeanwhile() override { arrange(meanwhile); }

    // A window of the program's with the title is on screen, its middle within the area.
    bool shown(const QString& title, const QRect& within) const {
        for (const ShownWindow& w : shownWindows(desk.x11Display()))
            if (w.title == title && within.contains(w.rect.center()))
                return true;
        return false;
    }

    bool fractional = false; // set before SetUp
    GnomeDesk desk;
    std::optional<ShellClient> shell;
    QMap<QString, quint64> windows; // by name, mutter's ids
};

// ---- the monitor away and back, while the user looks or behind the lock screen

using GnomeInterrupted = Interrupted<GnomeStory>;

// mutter puts windows it moved off an unplugged monitor back by itself when they were left alone; the
// user moves them meanwhile, as users do, and the program puts them back.
TEST_P(GnomeInterrupted, TheWindowsComeBackWhereTheUserHadThem) {
    windowsComeBackAfter(GetParam(), atHome);
}

INSTANTIATE_TEST_SUITE_P(Session, GnomeInterrupted, testing::ValuesIn(waylandInterruptions),
                         interruptionName);

// Windows the program put on display 2 are, for mutter, on display 2 from then on, as when a user drags
// them there: with the program paused, twice away and back, mutter alone brings them back there and
// leaves them, never taking them to the display they opened on.
TEST_F(GnomeStory, MutterKeepsWindowsOnTheDisplayTheyWerePutOnThroughTwoReplugs) {
    ASSERT_NO_FATAL_FAILURE(startWithWindowsAt(atHome));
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
    ASSERT_NO_FATAL_FAILURE(startWithWindowsAt(onScaled));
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
    pinnedLayoutComesBack(atHome, elsewhere);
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
