#include "Desk.h"
#include "ProgramHome.h"

#include "desktop/Desktop.h"
#include "desktop/WindowAccess.h"
#include "model/ProfileStore.h"
#include "placement/ApplyLayout.h"
#include "platform/SystemClock.h"
#include "platform/x11/X11Platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

namespace quillamore {

// The real quillamore binary on the X test desk, started as a session starts it, with a home of its own:
// how it refuses to start, and what it keeps of the windows when it ends.

namespace {

const QString left = QStringLiteral("Left note");
// Somewhere else on the left monitor, so the samples stay spread over both monitors.
const Rect moved{600, 400, 420, 320};

class ProgramDesk : public testing::Test {
protected:
    void SetUp() override {
        desk = desk::Desk::current();
        ASSERT_NE(desk, nullptr);
        ASSERT_TRUE(desk->isRunning());
        ASSERT_TRUE(desk->resetMonitors());
        ASSERT_TRUE(home.isValid());

        // the test's own hands on the windows, on connections of its own
        platform = std::make_unique<X11Platform>(notifications);
        ASSERT_TRUE(platform->isConnected());
        mover = std::make_unique<WindowAccess>(platform->accessibility(), platform->workspace(), clock);
        const auto displays = Desktop::displays(platform->screens());
        ASSERT_TRUE(displays.has_value());
        setup = Display::key(*displays);
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        client.reset();
        mover.reset();
        platform.reset();
        // a test that took the server down leaves a fresh desk to the tests after it
        if (!desk->isRunning()) {
            ASSERT_TRUE(desk->start()) << desk->error().toStdString();
        }
    }

    void start(const QProcessEnvironment& environment) {
        errors.clear();
        program.setProcessEnvironment(environment);
        // the program goes with the test, should the test die
        program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        program.start(desk::ProgramHome::binary(), {});
        ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();
        running.start();
    }

    void send(int number) { ASSERT_EQ(::kill(pid_t(program.processId()), number), 0); }

    // What the program wrote to stderr so far.
    std::string stderrText() {
        errors += program.readAllStandardError();
        return errors.toStdString();
    }

    // Waits while the program runs (taking its output, so it never blocks on a full pipe); false when it
    // ended meanwhile.
    bool runsFor(qint64 ms) {
        const bool ended = program.waitForFinished(int(std::max<qint64>(ms, 1)));
        stderrText();
        return !ended;
    }

    // Waits while the program runs until the condition holds.
    bool runsUntil(const std::function<bool()>& condition, int timeoutMs) {
        QElapsedTimer waited;
        waited.start();
        while (!condition()) {
            if (waited.hasExpired(timeoutMs) || !runsFor(50))
                return false;
        }
        return true;
    }

    // The program ended by itself (no signal killed it, no core) with the code.
    testing::AssertionResult exitedWith(int code) {
        if (program.state() != QProcess::NotRunning && !program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(5000);
            return testing::AssertionFailure() << "it still ran; stderr:\n" << stderrText();
        }
        if (program.exitStatus() != QProcess::NormalExit)
            return testing::AssertionFailure() << "a signal ended it; stderr:\n" << stderrText();
        if (program.exitCode() != code)
            return testing::AssertionFailure() << "it exited with " << program.exitCode() << "; stderr:\n"
                                               << stderrText();
        return testing::AssertionSuccess();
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

    WindowAccess::Scan scan() {
        return mover->scan(Desktop::displays(platform->screens()).value_or(QList<Display>{}), {});
    }

    // The window as a scan sees it now.
    std::optional<SavedWindow> live(const QString& title) {
        for (const SavedWindow& window : scan().windows)
            if (window.app == QStringLiteral("Notes") && window.title == title)
                return window;
        return std::nullopt;
    }

    // Two windows, one on each monitor; the program started with them, past the restore after its launch
    // wait, and the setup's first layout saved.
    void startWithWindows() {
        client = desk->startClient({"--class", "notes,Notes", "--title", left, "--geometry",
                                    "400x300+100+120", "--open", "1", "--title", "Right note", "--geometry",
                                    "500x350+1700+200", "--open", "1"});
        ASSERT_NE(client, nullptr);
        ASSERT_FALSE(close(live(left).value_or(SavedWindow{}).frame, moved));
        ASSERT_NO_FATAL_FAILURE(start(home.environment()));
        ASSERT_TRUE(runsUntil([&] { return saved(left).has_value(); }, 15000)) << "no layout saved; stderr:\n"
                                                                               << stderrText();
        firstSaved = *saved(left);
        ASSERT_TRUE(runsFor(5000 - running.elapsed())) << stderrText();
    }

    // Moves the left window and lets a sample see it there.
    void moveLeftWindow() {
        const WindowAccess::Scan now = scan();
        for (const SavedWindow& window : now.windows)
            if (window.app == QStringLiteral("Notes") && window.title == left)
                mover->move(now.handles, window.id, moved);
        ASSERT_TRUE(desk::Desk::waitUntil([&] {
            return close(live(left).value_or(SavedWindow{}).frame, moved);
        })) << "the window manager did not move the window";
        ASSERT_TRUE(runsFor(sampleWaitMs)) << stderrText();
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

    desk::Desk* desk = nullptr;
    desk::ProgramHome home;
    Notifications notifications;
    SystemClock clock;
    std::unique_ptr<X11Platform> platform;
    std::unique_ptr<WindowAccess> mover;
    QString setup;
    std::unique_ptr<desk::Client> client;
    SavedWindow firstSaved;
    QProcess program;
    QElapsedTimer running;
    QByteArray errors;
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
    ASSERT_NO_FATAL_FAILURE(send(GetParam().signal));
    EXPECT_TRUE(exitedWith(0));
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
    ASSERT_NO_FATAL_FAILURE(startWithWindows());
    ASSERT_NO_FATAL_FAILURE(moveLeftWindow());
    desk->killServer();
    // Qt ends the program itself when its connection breaks
    EXPECT_TRUE(exitedWith(1));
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
    };
    const std::vector<Case> cases = {
        {"a Wayland session",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
         {"DISPLAY"}},
        {"an empty DISPLAY", {{"DISPLAY", ""}}, {}},
        {"a display nobody serves", {{"DISPLAY", ":999"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = home.environment();
        for (const auto& [name, value] : c.set)
            environment.insert(name, value);
        for (const QString& name : c.unset)
            environment.remove(name);
        ASSERT_NO_FATAL_FAILURE(start(environment));
        EXPECT_TRUE(exitedWith(1));
        const std::string text = stderrText();
        EXPECT_NE(text.find("needs an X11 session with an EWMH window manager"), std::string::npos) << text;
        EXPECT_NE(text.find("under Wayland it cannot move other applications' windows"), std::string::npos)
            << text;
    }

    // none of them kept the real start out
    ASSERT_NO_FATAL_FAILURE(start(home.environment()));
    EXPECT_TRUE(runsFor(2000)) << stderrText();
    ASSERT_NO_FATAL_FAILURE(send(SIGTERM));
    EXPECT_TRUE(exitedWith(0));
}

// ---- the desk under the running program

TEST_F(ProgramDesk, AStalledXServerLeavesTheWindowsWhereTheUserPutThem) {
    ASSERT_NO_FATAL_FAILURE(startWithWindows());
    ASSERT_NO_FATAL_FAILURE(moveLeftWindow());
    const pid_t server = desk->serverPid();
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    const bool ranOn = runsFor(1500);
    ASSERT_EQ(::kill(server, SIGCONT), 0);
    ASSERT_TRUE(ranOn) << stderrText();
    ASSERT_TRUE(runsFor(restoreWaitMs)) << stderrText();
    EXPECT_TRUE(stillMoved());

    ASSERT_NO_FATAL_FAILURE(send(SIGTERM));
    EXPECT_TRUE(exitedWith(0));
    const auto window = saved(left);
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(close(window->frame, moved));
    EXPECT_EQ(window->id, firstSaved.id) << "the window's id changed";
}

TEST_F(ProgramDesk, ARestartedWindowManagerLeavesTheWindowsWhereTheUserPutThem) {
    ASSERT_NO_FATAL_FAILURE(startWithWindows());
    ASSERT_NO_FATAL_FAILURE(moveLeftWindow());
    ASSERT_TRUE(desk->stopWindowManager());
    ASSERT_TRUE(runsFor(2000)) << stderrText();
    ASSERT_TRUE(desk->startWindowManager()) << desk->error().toStdString();
    ASSERT_TRUE(runsFor(restoreWaitMs)) << stderrText();
    EXPECT_TRUE(stillMoved());
}

} // namespace

} // namespace quillamore
