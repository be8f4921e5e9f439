// The program's KWin backend and its script on a real headless KWin 6, through the platform seams only:
// what the controller would see and do there, and what the script's object lets others do.
#include "KwinDesk.h"

#include "platform/kwin/KwinPlatform.h"
#include "support/WindowFrame.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <optional>
#include <string>

namespace quillamore {
namespace {

using kwin::KwinDesk;

// QJsonDocument holds an array or an object at its top level, so the value is wrapped in an array
// first; the text in a failure message therefore stands in square brackets.
std::string text(const QJsonValue& v) {
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
}

// Gives each test its own KWin desk, a connection to that desk's bus and a platform built on both.
// The tests act through the platform and then compare its answers with KWin's own record from
// kwinWindow, so an error in the backend cannot confirm itself.
class KwinBackend : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves out the test body, but GoogleTest still runs TearDown, which then
        // meets empty optionals and a desk that was not started.
        if (!KwinDesk::available())
            GTEST_SKIP() << "the Debian 13 root with KWin is missing (scripts/test makes it)";
        ASSERT_TRUE(desk.start()) << desk.error().toStdString();
        // the program's connection, which owns the name the script calls
        connection.emplace(
            QDBusConnection::connectToBus(desk.sessionBusAddress(), QStringLiteral("program")));
        // The name is claimed before the platform gets the script, so that the script's calls find
        // an owner on the bus.
        ASSERT_TRUE(
            connection->interface()->registerService(QStringLiteral("org.quillamore.Quillamore")).isValid());
        // KWin reads the script where it can: in the desk's folder
        script = desk.tempDir() + QStringLiteral("/quillamore.js");
        // QFile::copy does not overwrite: it returns false if the target exists, so this relies on
        // a folder that holds no such script yet.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLAMORE_SOURCE_DIR "/data/kwin/quillamore.js"), script));
        platform.emplace(notifications, script, *connection);
        // The tests read windows and screens straight away, so access has to stand before a test
        // body begins; a failure here ends the test with KWin's log.
        ASSERT_EQ(platform->accessibility().isProcessTrusted(), Trust::trusted)
            << desk.kwinLog().toStdString();
    }

    // Takes things down in the reverse order of SetUp, with the desk last so that its bus outlives
    // the platform and the connection. The name "program" has to be removed from Qt's table as
    // well: connectToBus returns an existing connection of that name, and the next test would get
    // one to a bus that is gone.
    void TearDown() override {
        platform.reset();
        connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        desk.stop();
    }

    // Starts a client and waits until the backend lists it; its window, or an invalid element.
    Element openWindow(const QStringList& command, const QString& name) {
        const pid_t pid = desk.spawn(command, name);
        if (pid <= 0 || desk.waitForWindow(name).isEmpty())
            return {};
        Element window;
        // The result of the wait is not looked at: on a timeout window is still the default
        // element, which callers catch with isValid.
        KwinDesk::waitUntil(
            [&] {
                const Element app = platform->accessibility().applicationElement(pid);
                const ax::Reply windows = platform->accessibility().copyAttribute(app, ax::windows);
                // A reply can hold values of several types, and get_if gives null for another type
                // instead of throwing, so the poll just tries again.
                const auto* list = std::get_if<QList<Element>>(&windows.value);
                if (!windows.ok() || !list || list->isEmpty())
                    return false;
                // Takes the first window of the process, which is enough because the tests open
                // one window per client.
                window = list->constFirst();
                return true;
            },
            5000);
        return window;
    }

    std::optional<Rect> frameOf(const Element& window) {
        // Qualified because the member of the same name hides the free function inside the class.
        return quillamore::frameOf(platform->accessibility(), window);
    }

    // KWin's own record of the window named so, read by a script of the test's.
    QJsonObject kwinWindow(const QString& name) { return desk.waitForWindow(name, 2000); }

    // Members are destroyed from the last to the first, so the platform goes before the
    // connection, the notifications and the desk, in keeping with TearDown.
    KwinDesk desk;
    Notifications notifications;
    // Optional because the bus address is known only once the desk has started.
    std::optional<QDBusConnection> connection;
    QString script;
    std::optional<KwinPlatform> platform;
};

const QStringList xterm{QStringLiteral("xterm"), QStringLiteral("-geometry"),
                        QStringLiteral("60x15+100+100")};
// GDK_BACKEND=wayland keeps GTK off X11, so this client and the xterm cover both kinds of window.
const QStringList gtkDemo{QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("gtk3-demo")};

TEST_F(KwinBackend, ListsTheOutputsPrimaryFirstWithTheirIds) {
    const auto screens = platform->screens().screens();
    ASSERT_TRUE(screens);
    ASSERT_EQ(screens->size(), 2);
    // y-up screen space from the primary's bottom-left: both 1440×900 side by side
    EXPECT_EQ((*screens)[0].frame, (Rect{0, 0, 1440, 900}));
    // The second output starts where the first ends, at x 1440, and both share the bottom edge at
    // y 0.
    EXPECT_EQ((*screens)[1].frame, (Rect{1440, 0, 1440, 900}));
    const auto first = platform->screens().displayUuid((*screens)[0].screenNumber.toUInt());
    const auto second = platform->screens().displayUuid((*screens)[1].screenNumber.toUInt());
    ASSERT_TRUE(first && second);
    // virtual outputs have no maker, model or serial: the connector tells them apart
    EXPECT_EQ(QStringList({*first, *second}), displayIds({{std::nullopt, QStringLiteral("Virtual-0")},
                                                          {std::nullopt, QStringLiteral("Virtual-1")}}));
}

TEST_F(KwinBackend, ListsWaylandAndXwaylandWindowsWithTheirFramesAndTheFocus) {
    const Element term = openWindow(xterm, QStringLiteral("xterm"));
    ASSERT_TRUE(term.isValid()) << desk.kwinLog().toStdString();
    const Element demo = openWindow(gtkDemo, QStringLiteral("gtk3-demo"));
    ASSERT_TRUE(demo.isValid()) << desk.kwinLog().toStdString();
    for (const auto& [window, name] :
         {std::pair{term, QStringLiteral("xterm")}, {demo, QStringLiteral("gtk3-demo")}}) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject truth = kwinWindow(name);
        // Polled because the backend's report may come later than KWin's record. The frame is
        // compared with KWin's x and y as they are, without the y-up conversion that the screens'
        // frames have.
        ASSERT_TRUE(KwinDesk::waitUntil(
            [&] {
                const auto frame = frameOf(window);
                return frame && *frame == Rect{truth[QStringLiteral("x")].toDouble(),
                                               truth[QStringLiteral("y")].toDouble(),
                                               truth[QStringLiteral("width")].toDouble(),
                                               truth[QStringLiteral("height")].toDouble()};
            },
            3000))
            << text(truth);
        const ax::Reply title = platform->accessibility().copyAttribute(window, ax::title);
        ASSERT_TRUE(title.ok());
        EXPECT_EQ(std::get<QString>(title.value), truth[QStringLiteral("caption")].toString());
    }
    // the window opened last has the focus
    const auto front = platform->workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("gtk3-demo"));
    // X11 clients keep the class their WM_CLASS names, as on X11
    const ax::Reply termApp = platform->accessibility().copyAttribute(
        platform->accessibility().applicationElement(
            qint32(kwinWindow(QStringLiteral("xterm"))[QStringLiteral("pid")].toInt())),
        ax::windows);
    EXPECT_TRUE(termApp.ok());
    const auto apps = platform->workspace().runningApplications();
    ASSERT_TRUE(apps);
    // Looks for the class anywhere in the list, so the order of the applications does not matter.
    EXPECT_TRUE(std::any_of(apps->begin(), apps->end(), [](const RunningApplication& a) {
        return a.bundleIdentifier == QStringLiteral("XTerm");
    }));
}

TEST_F(KwinBackend, AppliesABatchOfFramesAndStatesWithAnAnswerEachWithoutTakingTheFocus) {
    const Element term = openWindow(xterm, QStringLiteral("xterm"));
    const Element demo = openWindow(gtkDemo, QStringLiteral("gtk3-demo"));
    ASSERT_TRUE(term.isValid() && demo.isValid());
    // the demo, opened last, has the focus once KWin has said so
    const QString focusedBefore = kwinWindow(QStringLiteral("gtk3-demo"))[QStringLiteral("id")].toString();
    // The focus has to settle before the batch is sent, since the check that the batch left it
    // alone compares with this id.
    ASSERT_TRUE(
        KwinDesk::waitUntil([&] { return platform->accessibility().report()->active == focusedBefore; }));

    WindowState maximized;
    maximized.maximizedVertically = maximized.maximizedHorizontally = true;
    // A handle made by hand for a window that is not open, to get invalidElement in the middle of
    // a batch.
    const Element gone{Element::Kind::window, 999999, 1};
    // One batch mixes two good requests with two bad ones, and the answers come back in the order
    // of the requests. The xterm is listed twice: its second entry has width 0 and must be refused
    // without undoing the first, as the xterm is expected at x 1600 below.
    const QList<ax::Error> answers = platform->accessibility().setFrames({
        {term, Rect{1600, 120, 500, 300}, std::nullopt},
        {demo, Rect{1500, 100, 800, 600}, maximized},
        {gone, Rect{0, 0, 100, 100}, std::nullopt},
        {term, Rect{0, 0, 0, 100}, std::nullopt},
    });
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers[0], ax::Error::success);
    EXPECT_EQ(answers[1], ax::Error::success);
    EXPECT_EQ(answers[2], ax::Error::invalidElement);
    EXPECT_EQ(answers[3], ax::Error::illegalArgument);

    // KWin's own record: the xterm at its frame on the second output (its size rounded to its cells), the
    // demo maximized there
    const QJsonObject t = kwinWindow(QStringLiteral("xterm"));
    // The second output covers x 1440 to 2880, so a frame starting at 1600 lies on it.
    EXPECT_EQ(t[QStringLiteral("output")].toString(), QStringLiteral("Virtual-1")) << text(t);
    EXPECT_EQ(t[QStringLiteral("x")].toDouble(), 1600) << text(t);
    EXPECT_EQ(t[QStringLiteral("y")].toDouble(), 120) << text(t);
    // The xterm takes whole character cells, so a width from 488 to 512 counts as the 500 asked
    // for.
    EXPECT_NEAR(t[QStringLiteral("width")].toDouble(), 500, 12) << text(t);
    EXPECT_TRUE(KwinDesk::waitUntil(
        [&] {
            const QJsonObject d = kwinWindow(QStringLiteral("gtk3-demo"));
            // Both directions were asked for, and the record shows that as 3; 0 further down means
            // neither.
            return d[QStringLiteral("maximize")].toInt() == 3 &&
                   d[QStringLiteral("output")].toString() == QStringLiteral("Virtual-1");
        },
        3000))
        << text(kwinWindow(QStringLiteral("gtk3-demo")));
    EXPECT_EQ(platform->accessibility().report()->active, focusedBefore);

    // out of the state to a frame
    ASSERT_EQ(platform->accessibility().setFrames({{demo, Rect{100, 80, 700, 500}, std::nullopt}}),
              QList<ax::Error>{ax::Error::success});
    EXPECT_TRUE(KwinDesk::waitUntil(
        [&] {
            const QJsonObject d = kwinWindow(QStringLiteral("gtk3-demo"));
            return d[QStringLiteral("maximize")].toInt() == 0 && d[QStringLiteral("x")].toDouble() == 100;
        },
        3000))
        << text(kwinWindow(QStringLiteral("gtk3-demo")));

    // and minimized where it stays
    WindowState minimized;
    // The maximized flags are left unset and the frame is the one just applied, so minimizing must
    // change neither the size state nor the x of 100.
    minimized.minimized = true;
    const QList<ax::Error> again =
        platform->accessibility().setFrames({{demo, Rect{100, 80, 700, 500}, minimized}});
    ASSERT_EQ(again, QList<ax::Error>{ax::Error::success});
    // a Wayland client takes the new state once it has drawn it
    EXPECT_TRUE(KwinDesk::waitUntil(
        [&] {
            const QJsonObject d = kwinWindow(QStringLiteral("gtk3-demo"));
            return d[QStringLiteral("maximize")].toInt() == 0 && d[QStringLiteral("minimized")].toBool() &&
                   d[QStringLiteral("x")].toDouble() == 100;
        },
        3000))
        << text(kwinWindow(QStringLiteral("gtk3-demo")));
    // The state is also read through the backend, which must agree with KWin's record.
    const ax::Reply state = platform->accessibility().copyAttribute(demo, ax::windowState);
    ASSERT_TRUE(state.ok());
    EXPECT_TRUE(std::get<WindowState>(state.value).minimized);
}

TEST_F(KwinBackend, FollowsKwinsSignalsAndIsQuietWhileNothingChanges) {
    const Element term = openWindow(xterm, QStringLiteral("xterm"));
    ASSERT_TRUE(term.isValid());
    // nothing changes: the script sends nothing
    KwinDesk::waitUntil([] { return false; }, 300);
    // Counted after a pause, so that reports still due from opening the window are not taken for
    // noise.
    const quint64 settled = platform->bridge().reports();
    const auto generation = platform->accessibility().windowsGeneration();
    ASSERT_TRUE(generation);
    // Created once things are at rest, so it counts just the signals that follow.
    QSignalSpy windows(&notifications, &Notifications::windowsMayHaveChanged);
    // The condition is never true, so this watches for the whole time instead of ending early.
    KwinDesk::waitUntil([] { return false; }, 1500);
    EXPECT_EQ(platform->bridge().reports(), settled);
    EXPECT_EQ(platform->accessibility().windowsGeneration(), generation);
    EXPECT_EQ(windows.count(), 0);

    // a move made by someone else is reported, and announced
    desk.evaluate(QStringLiteral("for (const w of workspace.windowList()) if (w.caption === 'xterm') "
                                 "w.frameGeometry = { x: 300, y: 200, width: w.frameGeometry.width, "
                                 "height: w.frameGeometry.height };"));
    EXPECT_TRUE(KwinDesk::waitUntil(
        [&] {
            const auto frame = frameOf(term);
            return frame && frame->x == 300 && frame->y == 200;
        },
        3000))
        << text(kwinWindow(QStringLiteral("xterm"))) << " reports " << platform->bridge().reports() << " "
        << (frameOf(term) ? frameOf(term)->x : -1);
    // The move must have raised the generation above the one taken at rest, which is how a caller
    // can tell that its list is old.
    EXPECT_GT(platform->accessibility().windowsGeneration().value_or(0), *generation);
    EXPECT_TRUE(KwinDesk::waitUntil([&] { return windows.count() > 0; }, 1000));

    // an output that goes is a change of the screens, once the burst is over
    QSignalSpy changed(&notifications, &Notifications::screenParametersChanged);
    ASSERT_TRUE(desk.unplug(QStringLiteral("Virtual-1")));
    // Asks for exactly one signal: if a burst took the count past 1 between two looks, the wait
    // would run out and fail.
    EXPECT_TRUE(KwinDesk::waitUntil([&] { return changed.count() == 1; }, 3000));
    const auto screens = platform->screens().screens();
    ASSERT_TRUE(screens);
    EXPECT_EQ(screens->size(), 1);
}

// The script goes with the KWin that ran it: access is lost and every read fails, never an empty desk.
TEST_F(KwinBackend, AKwinThatEndsTakesAccessAndItsWindowsWithIt) {
    const Element term = openWindow(xterm, QStringLiteral("xterm"));
    ASSERT_TRUE(term.isValid());
    const auto generation = platform->accessibility().windowsGeneration();
    // Set up before the signal is sent, so the loss of access cannot slip by unseen.
    QSignalSpy access(&notifications, &Notifications::accessMayHaveChanged);
    // A result of 0 says that SIGTERM was sent, not that KWin has ended, hence the wait that
    // follows.
    ASSERT_EQ(::kill(desk.kwinPid(), SIGTERM), 0);
    EXPECT_TRUE(KwinDesk::waitUntil([&] { return access.count() > 0; }, 5000));
    EXPECT_EQ(platform->accessibility().isProcessTrusted(), Trust::untrusted);
    EXPECT_GT(platform->accessibility().windowsGeneration().value_or(0), generation.value_or(0));
    // The result itself must be false; a valid but empty list of screens would fail here.
    EXPECT_FALSE(platform->screens().screens());
    EXPECT_EQ(platform->accessibility().copyAttribute(term, ax::position).error, ax::Error::cannotComplete);
    EXPECT_FALSE(platform->workspace().runningApplications());
}

TEST_F(KwinBackend, RefusesEveryCallerButKwin) {
    const auto before = platform->accessibility().report();
    ASSERT_TRUE(before);
    // A connection under its own name gets its own unique name on the bus, so the receiver can
    // tell it from KWin and from the program.
    QDBusConnection other = QDBusConnection::connectToBus(desk.sessionBusAddress(), QStringLiteral("other"));
    // Had this report been accepted, it would show: no windows and one output of 10×10, where the
    // desk has two outputs.
    const QString forged = QStringLiteral("{\"windows\":[],\"outputs\":[{\"name\":\"X\",\"geometry\":"
                                          "{\"x\":0,\"y\":0,\"width\":10,\"height\":10}}]}");
    struct Call {
        const char* method;
        QString argument;
    };
    for (const Call& c : {Call{"Report", forged}, Call{"NextWork", QStringLiteral("1")},
                          Call{"Applied", QStringLiteral("{\"batch\":\"1\",\"codes\":[0]}")}}) {
        SCOPED_TRACE(c.method);
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.quillamore.Quillamore"), kwin::bridgePath,
                                           kwin::bridgeInterface, QString::fromLatin1(c.method));
        call << c.argument;
        const QDBusMessage answer = other.call(call, QDBus::Block, 3000);
        EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage);
        // A call that times out also comes back as an error message, so the error's name is
        // checked to tell a refusal from silence.
        EXPECT_EQ(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))
            << answer.errorMessage().toStdString();
    }
    // TearDown removes only "program", so this name is removed here.
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    // The refused calls must leave no trace: the report equals the earlier one and both outputs
    // are still listed.
    EXPECT_EQ(platform->accessibility().report(), before);
    const auto screens = platform->screens().screens();
    ASSERT_TRUE(screens);
    EXPECT_EQ(screens->size(), 2);
}

} // namespace
} // namespace quillamore
