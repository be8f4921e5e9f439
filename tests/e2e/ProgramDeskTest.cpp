#include "Desk.h"
#include "ProgramHome.h"
#include "Story.h"

#include "model/ProfileStore.h"
#include "placement/ApplyLayout.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace quillamore {

// The real quillamore binary on the X test desk, started as a session starts it, with a home of its own:
// how it refuses to start, and what it keeps of the windows when it ends.

namespace {

const QString notes = QStringLiteral("Notes");
const QString left = QStringLiteral("Left note");
// Somewhere else on the left monitor, so the samples stay spread over both monitors.
const Rect moved{600, 400, 420, 320};
// How the program refuses a Wayland desktop it cannot work with.
constexpr const char* unsupportedWayland =
    "works in an X11 session with an EWMH window manager, in GNOME on Wayland and in KDE Plasma on Wayland, "
    "but this is another Wayland desktop, where it cannot move other applications' windows";

class ProgramDesk : public e2e::Story {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Story::SetUp());
        setup = hands->setup();
        ASSERT_FALSE(setup.isEmpty());
    }

    void start(const QProcessEnvironment& environment) {
        ASSERT_TRUE(program.start(environment));
        running.start();
    }

    // The window as the setup's automatic layout in profiles.json holds it.
    std::optional<SavedWindow> saved(const QString& title) const {
        const auto loaded =
            ProfileStore(home.filePath(QStringLiteral(".local/share/Quillamore/profiles.json"))).load();
        const Profiles* profiles = std::get_if<Profiles>(&loaded);
        if (!profiles || !profiles->contains(setup))
            return std::nullopt;
        for (const SavedWindow& window : profiles->value(setup).layout.windows)
            if (window.app == QStringLiteral("Notes") && window.title == title)
                return window;
        return std::nullopt;
    }

    // The window as a scan sees it now.
    std::optional<SavedWindow> live(const QString& title) { return hands->live(notes, title); }

    // Two windows, one on each monitor; the program started with them, past the restore after its launch
    // wait, and the setup's first layout saved.
    void startWithWindows(const QProcessEnvironment& environment) {
        ASSERT_NO_FATAL_FAILURE(openNotes());
        ASSERT_FALSE(close(live(left).value_or(SavedWindow{}).frame, moved));
        ASSERT_NO_FATAL_FAILURE(start(environment));
        ASSERT_TRUE(program.runsUntil([&] { return saved(left).has_value(); }, 15000))
            << "no layout saved; stderr:\n"
            << program.stderrText();
        firstSaved = *saved(left);
        ASSERT_TRUE(program.runsFor(5000 - running.elapsed())) << program.stderrText();
    }

    void startWithWindows() { startWithWindows(home.environment()); }

    // Qt ends the program with exit() from its X connection's error path when the server goes, and never
    // frees that connection, the Xlib display Qt 6.11 opens beside it or what it made on them. Those
    // leaks are Qt's and X's: this environment lets LeakSanitizer pass them, in libX11 and libxcb only,
    // besides what the tests' own suppressions let pass.
    QProcessEnvironment environmentForALostServer() const {
        QProcessEnvironment environment = home.environment();
        QStringList options =
            environment.value(QStringLiteral("LSAN_OPTIONS")).split(u':', Qt::SkipEmptyParts);
        QByteArray suppressions;
        for (auto option = options.begin(); option != options.end();) {
            if (option->startsWith(QStringLiteral("suppressions="))) {
                QFile file(option->mid(int(qstrlen("suppressions="))));
                if (file.open(QIODevice::ReadOnly))
                    suppressions = file.readAll() + '\n';
                option = options.erase(option);
            } else {
                ++option;
            }
        }
        suppressions += "leak:libX11.so\nleak:libxcb.so\n";
        const QString path = home.filePath(QStringLiteral("lost-server.supp"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(suppressions);
        options << QStringLiteral("suppressions=") + path;
        environment.insert(QStringLiteral("LSAN_OPTIONS"), options.join(u':'));
        return environment;
    }

    // Moves the left window and lets a sample see it there.
    void moveLeftWindow() {
        ASSERT_TRUE(hands->move(notes, left, moved));
        ASSERT_TRUE(program.runsFor(sampleWaitMs)) << program.stderrText();
    }

    // Where the left window is now, told apart from where the program first saved it.
    testing::AssertionResult stillMoved() {
        const Rect now = live(left).value_or(SavedWindow{}).frame;
        if (close(now, moved))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << (close(now, firstSaved.frame) ? "put back where the first layout had it"
                                                : "somewhere neither the test nor the first layout put it")
               << ": " << now.x << "," << now.y << " " << now.width << "x" << now.height;
    }

    // The program samples every four seconds; the rest is slack for a loaded machine.
    static constexpr int sampleWaitMs = 6000;
    // Long enough for a restore to show: the program restores three seconds after the desk is back, at
    // its next one-second tick, and the placement run takes a moment too.
    static constexpr int restoreWaitMs = 7000;

    QString setup;
    SavedWindow firstSaved;
    QElapsedTimer running;
};

// ---- ending: what the program keeps

struct Ending {
    const char* name;
    int signal;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class ProgramEnds : public ProgramDesk, public testing::WithParamInterface<Ending> {};

TEST_P(ProgramEnds, KeepsTheLatestPositions) {
    ASSERT_NO_FATAL_FAILURE(startWithWindows());
    ASSERT_NO_FATAL_FAILURE(moveLeftWindow());
    ASSERT_TRUE(program.send(GetParam().signal));
    EXPECT_TRUE(program.exitedWith(0));
    const auto window = saved(left);
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(close(window->frame, moved));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEnds,
                         testing::Values(Ending{"hangUp", SIGHUP}, Ending{"terminate", SIGTERM}),
                         [](const testing::TestParamInfo<Ending>& ending) {
                             return std::string(ending.param.name);
                         });

TEST_F(ProgramDesk, KeepsTheLatestPositionsWhenTheXServerGoes) {
    ASSERT_NO_FATAL_FAILURE(startWithWindows(environmentForALostServer()));
    ASSERT_NO_FATAL_FAILURE(moveLeftWindow());
    desk->killServer();
    // Qt ends the program itself when its connection breaks
    EXPECT_TRUE(program.exitedWith(1));
    const auto window = saved(left);
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(close(window->frame, moved));
}

// ---- starting without X

TEST_F(ProgramDesk, WithoutAnXDisplayItSaysWhyAndLeavesTheSessionFree) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> set;
        QStringList unset;
        std::vector<std::string> says;
    };
    const std::vector<std::string> noX = {"needs an X11 session with an EWMH window manager",
                                          "under Wayland it cannot move other applications' windows"};
    const std::vector<Case> cases = {
        {"a Wayland session",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
         {"DISPLAY"},
         {unsupportedWayland}},
        {"an empty DISPLAY", {{"DISPLAY", ""}}, {}, noX},
        {"a display nobody serves", {{"DISPLAY", ":999"}}, {}, noX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = home.environment();
        for (const auto& [name, value] : c.set)
            environment.insert(name, value);
        for (const QString& name : c.unset)
            environment.remove(name);
        ASSERT_NO_FATAL_FAILURE(start(environment));
        EXPECT_TRUE(program.exitedWith(1));
        const std::string text = program.stderrText();
        for (const std::string& part : c.says)
            EXPECT_NE(text.find(part), std::string::npos) << text;
    }

    // none of them kept the real start out
    ASSERT_NO_FATAL_FAILURE(start(home.environment()));
    EXPECT_TRUE(program.runsFor(2000)) << program.stderrText();
    ASSERT_TRUE(program.send(SIGTERM));
    EXPECT_TRUE(program.exitedWith(0));
}

// XWayland gives a Wayland session an X display too, with only the X11 clients on it: acting there would
// restore a few windows, leave the Wayland ones alone and still look like success. Another Wayland desktop
// is refused before the program touches the display, and the later real start stays free. GNOME Shell is
// served through the program's extension, never through the X display: with a shell on the bus that has
// no extension (and no mutter), the program runs and leaves the X11 window where the user put it. KWin is
// served in a session that names KDE, through the program's script.
TEST_F(ProgramDesk, InAWaylandSessionItNeverActsThroughTheXWaylandDisplay) {
    ASSERT_NO_FATAL_FAILURE(startWithWindows());
    ASSERT_TRUE(program.endsWithTerm());
    ASSERT_NO_FATAL_FAILURE(moveLeftWindow());
    const QString store = home.filePath(QStringLiteral(".local/share/Quillamore/profiles.json"));
    const QByteArray stored = [&] {
        QFile file(store);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(stored.isEmpty());

    struct Case {
        const char* name;
        const char* onBus;   // the desktop's name on the session bus, or none
        const char* desktop; // XDG_CURRENT_DESKTOP
        bool withDisplay;
        std::string says; // on stderr, for a refused start; empty: it runs
    };
    const std::vector<Case> cases = {
        {"another Wayland desktop", nullptr, "", true, unsupportedWayland},
        {"GNOME Shell without XWayland", "org.gnome.Shell", "GNOME", false,
         "shows its own windows through XWayland in GNOME on Wayland, but no X display is set"},
        {"KDE Plasma without XWayland", "org.kde.KWin", "KDE", false,
         "shows its own windows through XWayland in KDE Plasma on Wayland, but no X display is set"},
        {"KWin on the bus of a session that does not name KDE", "org.kde.KWin", "", true, unsupportedWayland},
        {"GNOME Shell on the bus", "org.gnome.Shell", "GNOME", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // the test's own connection is the desk's private session bus
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (c.onBus) {
            ASSERT_TRUE(bus.registerService(QLatin1String(c.onBus)));
        }
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-99"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QLatin1String(c.desktop));
        ASSERT_TRUE(environment.contains(QStringLiteral("DISPLAY")));
        if (!c.withDisplay)
            environment.remove(QStringLiteral("DISPLAY"));
        ASSERT_NO_FATAL_FAILURE(start(environment));
        const testing::AssertionResult ended =
            c.says.empty()
                ? testing::AssertionResult(program.runsFor(restoreWaitMs) && program.endsWithTerm())
                : program.exitedWith(1);
        if (c.onBus)
            bus.unregisterService(QLatin1String(c.onBus));
        EXPECT_TRUE(ended) << program.stderrText();
        const std::string text = program.stderrText();
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        if (!c.says.empty()) {
            EXPECT_TRUE(e2e::shownWindows().empty()) << "it showed a window of its own on the X display";
        }
    }

    // A start that worked through the X display would have run past its launch wait and put the left
    // note back; none of them moved it or wrote the store.
    EXPECT_TRUE(stillMoved());
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);

    ASSERT_NO_FATAL_FAILURE(start(home.environment()));
    EXPECT_TRUE(program.runsFor(2000)) << program.stderrText();
    EXPECT_TRUE(program.endsWithTerm());
}

// ---- the desk under the running program

TEST_F(ProgramDesk, AStalledXServerLeavesTheWindowsWhereTheUserPutThem) {
    ASSERT_NO_FATAL_FAILURE(startWithWindows());
    ASSERT_NO_FATAL_FAILURE(moveLeftWindow());
    const pid_t server = desk->serverPid();
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    const bool ranOn = program.runsFor(1500);
    ASSERT_EQ(::kill(server, SIGCONT), 0);
    ASSERT_TRUE(ranOn) << program.stderrText();
    ASSERT_TRUE(program.runsFor(restoreWaitMs)) << program.stderrText();
    EXPECT_TRUE(stillMoved());

    ASSERT_TRUE(program.send(SIGTERM));
    EXPECT_TRUE(program.exitedWith(0));
    const auto window = saved(left);
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(close(window->frame, moved));
    EXPECT_EQ(window->id, firstSaved.id) << "the window's id changed";
}

TEST_F(ProgramDesk, ARestartedWindowManagerLeavesTheWindowsWhereTheUserPutThem) {
    ASSERT_NO_FATAL_FAILURE(startWithWindows());
    ASSERT_NO_FATAL_FAILURE(moveLeftWindow());
    ASSERT_TRUE(desk->stopWindowManager());
    ASSERT_TRUE(program.runsFor(2000)) << program.stderrText();
    ASSERT_TRUE(desk->startWindowManager()) << desk->error().toStdString();
    ASSERT_TRUE(program.runsFor(restoreWaitMs)) << program.stderrText();
    EXPECT_TRUE(stillMoved());
}

} // namespace

} // namespace quillamore
