// The program's GNOME backend on a real headless GNOME Shell with the extension, through the platform
// seams only: what the controller would see and do there.
#include "GnomeDesk.h"

#include "platform/gnome/GnomePlatform.h"
#include "support/WindowFrame.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace quillamore {
namespace {

using gnome::GnomeDesk;

// Every call on the extension's interface from one connection, as the bus sees it, from start() on.
class CallWatch {
public:
    bool start(const QDBusConnection& from) {
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--address"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                         QStringLiteral("type='method_call',interface='org.quillamore.Shell1',sender='%1'")
                             .arg(from.baseService())});
        if (!m_monitor.waitForStarted(5000))
            return false;
        // dbus-monitor has its match rule in place once it is on the bus
        GnomeDesk::waitUntil([] { return false; }, 500);
        return true;
    }

    // The methods called, in order.
    QStringList stop() {
        m_monitor.terminate();
        m_monitor.waitForFinished(5000);
        QStringList called;
        for (const QByteArray& line : m_monitor.readAllStandardOutput().split('\n'))
            if (line.startsWith("method call"))
                called << QString::fromLatin1(line.mid(line.indexOf("member=") + 7));
        return called;
    }

private:
    QProcess m_monitor;
};

class GnomeBackend : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GnomeDesk::available())
            GTEST_SKIP() << "gnome-shell, Xwayland or dbus-daemon is not installed";
        ASSERT_TRUE(desk.start(options)) << desk.error().toStdString();
        platform.emplace(notifications, gnome::ShellBus(desk.bus()));
    }

    void TearDown() override {
        platform.reset();
        desk.stop();
    }

    // Starts a client and waits until the workspace lists it; its process id, or 0.
    qint32 openWindow(const QStringList& command) {
        const pid_t pid = desk.spawn(command, QStringLiteral("client.log"));
        if (pid <= 0)
            return 0;
        const bool listed = GnomeDesk::waitUntil(
            [&] {
                const auto apps = platform->workspace().runningApplications();
                return apps && std::any_of(apps->begin(), apps->end(), [&](const RunningApplication& a) {
                           return a.processIdentifier == pid;
                       });
            },
            15000);
        return listed ? qint32(pid) : 0;
    }

    std::optional<Rect> frameOf(const Element& window) {
        return quillamore::frameOf(platform->accessibility(), window);
    }

    struct Opened {
        qint32 pid = 0;
        Element window;
    };
    // An xterm through Xwayland, listed with its one window and that window's frame; nothing otherwise.
    std::optional<Opened> openXterm() {
        const qint32 pid = openWindow(
            {QStringLiteral("xterm"), QStringLiteral("-geometry"), QStringLiteral("80x24+100+100")});
        if (pid == 0)
            return std::nullopt;
        Accessibility& ax = platform->accessibility();
        const ax::Reply windows = ax.copyAttribute(ax.applicationElement(pid), ax::windows);
        if (!windows.ok() || std::get<QList<Element>>(windows.value).size() != 1)
            return std::nullopt;
        const Element window = std::get<QList<Element>>(windows.value).front();
        if (!frameOf(window))
            return std::nullopt;
        return Opened{pid, window};
    }

    bool extensions(const char* method) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.gnome.Shell.Extensions"), QLatin1String(method));
        call << GnomeDesk::extensionUuid;
        return desk.bus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    // A window moved by someone else (a connection of its own, as a user's drag would come), in stage
    // coordinates: the primary's corner is the stage's.
    bool moveElsewhere(const Element& window, const Rect& to) {
        const QString name = QStringLiteral("mover");
        gnome::WireFrame frame;
        frame.id = quint64(window.key);
        frame.x = int(to.x);
        frame.y = int(to.y);
        frame.width = int(to.width);
        frame.height = int(to.height);
        const bool moved = gnome::ShellBus(QDBusConnection::connectToBus(
                                               qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), name))
                               .applyFrames({frame}, 5000)
                               .ok();
        QDBusConnection::disconnectFromBus(name);
        return moved;
    }

    GnomeDesk::Options options;
    GnomeDesk desk;
    Notifications notifications;
    std::optional<GnomePlatform> platform;
};

// Meta-0 1440×900 primary at (0, 0) with the top bar, Meta-1 1920×1080 right of it: in the y-up screen
// space the second reaches 180 below the primary's bottom.
TEST_F(GnomeBackend, ScreensAreTheShellsMonitorsInTheScreenSpace) {
    const auto screens = platform->screens().screens();
    ASSERT_TRUE(screens.has_value());
    ASSERT_EQ(screens->size(), 2);
    EXPECT_EQ(screens->at(0).frame, (Rect{0, 0, 1440, 900}));
    EXPECT_EQ(screens->at(0).visibleFrame.y, 0);
    EXPECT_LT(screens->at(0).visibleFrame.height, 900) << "the top bar is not taken off";
    EXPECT_EQ(screens->at(1).frame, (Rect{1440, -180, 1920, 1080}));
    QStringList ids;
    for (const Screen& s : *screens) {
        const auto id = platform->screens().displayUuid(s.screenNumber.value<quint32>());
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(id->size(), 36);
        ids << *id;
    }
    EXPECT_NE(ids[0], ids[1]);
}

TEST_F(GnomeBackend, AccessFollowsTheExtension) {
    EXPECT_EQ(platform->accessibility().isProcessTrusted(), Trust::trusted);
    const ExtensionStatus running = platform->accessibility().extensionStatus();
    EXPECT_EQ(running.state, ExtensionStatus::State::enabled);
    EXPECT_TRUE(running.shellVersion.startsWith(QString::number(GnomeDesk::shellVersion()) + u'.'))
        << running.shellVersion.toStdString();
    ASSERT_TRUE(extensions("DisableExtension"));
    ASSERT_TRUE(GnomeDesk::waitUntil(
        [&] { return platform->accessibility().isProcessTrusted() == Trust::untrusted; }, 5000));
    EXPECT_EQ(platform->accessibility().extensionStatus().state, ExtensionStatus::State::disabled);
    // without the extension the monitors are still known, from mutter alone
    const auto screens = platform->screens().screens();
    ASSERT_TRUE(screens.has_value());
    EXPECT_EQ(screens->size(), 2);
    // asking for access enables it again, and the check that follows at once says so: the explanation of
    // missing access must not show for an extension that is coming up
    platform->accessibility().requestTrust();
    EXPECT_EQ(platform->accessibility().isProcessTrusted(), Trust::trusted);
}

// The form made for other GNOME Shells, enabled: the shell reports it out of date and never runs it, and
// the backend says so rather than "not enabled".
TEST(GnomeBackendAccess, AnExtensionForAnotherShellIsOutOfDate) {
    if (!GnomeDesk::available())
        GTEST_SKIP() << "gnome-shell, Xwayland or dbus-daemon is not installed";
    const QString forms = GnomeDesk::builtForms();
    const QString own = GnomeDesk::extensionForm(forms, GnomeDesk::shellVersion());
    QString other;
    for (const char* form : {"legacy", "modules"}) {
        const QString folder = forms + u'/' + QLatin1String(form) + u'/' + GnomeDesk::extensionUuid;
        if (folder != own)
            other = folder;
    }
    ASSERT_FALSE(own.isEmpty());
    GnomeDesk desk;
    GnomeDesk::Options options;
    options.extensionFolder = other;
    options.awaitExtension = false;
    ASSERT_TRUE(desk.start(options)) << desk.error().toStdString();
    Notifications notifications;
    GnomePlatform platform(notifications, gnome::ShellBus(desk.bus()));
    EXPECT_EQ(platform.accessibility().isProcessTrusted(), Trust::untrusted);
    const ExtensionStatus status = platform.accessibility().extensionStatus();
    EXPECT_EQ(status.state, ExtensionStatus::State::outOfDate);
    EXPECT_FALSE(status.shellVersion.isEmpty());
}

struct ClientKind {
    const char* name;
    QStringList command;
    const char* bundle;
    // xterm sizes itself in whole character cells (6 × 13 pixels), so a size it is given ends on the cell
    // below
    double sizeTolerance;
};

void PrintTo(const ClientKind& kind, std::ostream* out) {
    *out << kind.name;
}

class GnomeBackendWindow : public GnomeBackend, public ::testing::WithParamInterface<ClientKind> {};

bool near(const std::optional<Rect>& now, const Rect& target, double tolerance) {
    return now && now->x == target.x && now->y == target.y && target.width - now->width >= 0 &&
           target.width - now->width <= tolerance && target.height - now->height >= 0 &&
           target.height - now->height <= tolerance;
}

TEST_P(GnomeBackendWindow, IsReadAndPlaced) {
    const ClientKind& kind = GetParam();
    const qint32 pid = openWindow(kind.command);
    ASSERT_NE(pid, 0);
    const auto apps = platform->workspace().runningApplications();
    ASSERT_TRUE(apps.has_value());
    const auto app = std::find_if(apps->begin(), apps->end(),
                                  [&](const RunningApplication& a) { return a.processIdentifier == pid; });
    ASSERT_NE(app, apps->end());
    EXPECT_EQ(app->bundleIdentifier, QString::fromLatin1(kind.bundle));
    EXPECT_EQ(app->activationPolicy, RunningApplication::regular);

    Accessibility& ax = platform->accessibility();
    const ax::Reply windows = ax.copyAttribute(ax.applicationElement(pid), ax::windows);
    ASSERT_TRUE(windows.ok());
    const auto& list = std::get<QList<Element>>(windows.value);
    ASSERT_EQ(list.size(), 1);
    const Element window = list.front();
    EXPECT_EQ(ax.copyAttribute(window, ax::subrole).value, ax::AnyValue(ax::standardWindow));
    ASSERT_TRUE(frameOf(window).has_value());

    // onto the second monitor, in the global top-left space (origin at the primary's top-left)
    const Rect target{1440 + 100, 150, 1200, 800};
    EXPECT_EQ(ax.setFrames({FrameRequest{window, target, std::nullopt}}),
              QList<ax::Error>{ax::Error::success});
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return near(frameOf(window), target, kind.sizeTolerance); }, 5000))
        << "it stands at " << frameOf(window).value_or(Rect{}).x << "," << frameOf(window).value_or(Rect{}).y;

    WindowState maximized;
    maximized.maximizedHorizontally = maximized.maximizedVertically = true;
    EXPECT_EQ(ax.setFrames({FrameRequest{window, target, maximized}}), QList<ax::Error>{ax::Error::success});
    EXPECT_TRUE(GnomeDesk::waitUntil(
        [&] {
            const ax::Reply state = ax.copyAttribute(window, ax::windowState);
            return state.ok() && std::get<WindowState>(state.value).maximized();
        },
        5000));

    WindowState minimized;
    minimized.minimized = true;
    EXPECT_EQ(ax.setFrames({FrameRequest{window, target, minimized}}), QList<ax::Error>{ax::Error::success});
    EXPECT_TRUE(GnomeDesk::waitUntil(
        [&] {
            const ax::Reply state = ax.copyAttribute(window, ax::windowState);
            // out of maximized, hidden, and still on its workspace, which the request left alone
            const WindowState now = state.ok() ? std::get<WindowState>(state.value) : WindowState{};
            return now.minimized && !now.maximized() && now.workspace == 0;
        },
        5000));
}

INSTANTIATE_TEST_SUITE_P(
    Clients, GnomeBackendWindow,
    ::testing::Values(ClientKind{"gtk_wayland",
                                 {QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("gtk3-demo")},
                                 "gtk3-demo",
                                 0},
                      ClientKind{"xterm_x11",
                                 {QStringLiteral("xterm"), QStringLiteral("-geometry"),
                                  QStringLiteral("80x24+100+100")},
                                 "XTerm",
                                 13}),
    [](const ::testing::TestParamInfo<ClientKind>& client) { return std::string(client.param.name); });

TEST_F(GnomeBackend, TheFocusedWindowsOwnerIsFrontmost) {
    const qint32 pid = openWindow({QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("gtk3-demo")});
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(GnomeDesk::waitUntil(
        [&] {
            const auto front = platform->workspace().frontmostApplication();
            return front && front->processIdentifier == pid;
        },
        5000));
    Accessibility& ax = platform->accessibility();
    const ax::Reply focused = ax.copyAttribute(ax.applicationElement(pid), ax::focusedWindow);
    ASSERT_TRUE(focused.ok());
    EXPECT_EQ(std::get<Element>(focused.value).kind, Element::Kind::window);
}

// Once read, the windows are kept from the extension's signals: a window moved by someone else (here a
// connection of its own, as a user's drag would) reaches the backend with what changed, announced, and
// neither that nor the reads after it ask the extension anything.
TEST_F(GnomeBackend, TheWindowsAreKeptFromTheSignalsWithoutAsking) {
    Accessibility& ax = platform->accessibility();
    ASSERT_EQ(ax.isProcessTrusted(), Trust::trusted);
    const std::optional<Opened> xterm = openXterm();
    ASSERT_TRUE(xterm.has_value()) << "no xterm listed with one window and its frame";
    const qint32 pid = xterm->pid;
    const Element window = xterm->window;
    ASSERT_TRUE(ax.windowsGeneration().has_value()) << "the extension keeps no list current";

    CallWatch calls;
    ASSERT_TRUE(calls.start(desk.bus()));

    int announced = 0;
    QObject::connect(&notifications, &Notifications::windowsMayHaveChanged, [&] { ++announced; });
    const quint64 before = *ax.windowsGeneration();
    const Rect target{1440 + 200, 300, 500, 400};
    ASSERT_TRUE(moveElsewhere(window, target));
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return near(frameOf(window), target, 13); }, 5000))
        << "it stands at " << frameOf(window).value_or(Rect{}).x << "," << frameOf(window).value_or(Rect{}).y;
    EXPECT_GT(*ax.windowsGeneration(), before);
    EXPECT_GT(announced, 0);
    EXPECT_TRUE(ax.copyAttribute(ax.applicationElement(pid), ax::windows).ok());
    EXPECT_TRUE(platform->workspace().runningApplications().has_value());

    // the monitors are read when a screen signal comes (the extension's first MonitorsChanged may come
    // this late), never for the windows
    QStringList windowCalls = calls.stop();
    windowCalls.removeAll(QStringLiteral("GetMonitors"));
    EXPECT_TRUE(windowCalls.isEmpty()) << windowCalls.join(u' ').toStdString();
}

// The screens read once stand until the shell tells of a change, as the windows do: a sample's scan and
// the check after it ask nothing while nothing changes.
TEST_F(GnomeBackend, TheScreensStandWhileNothingChanges) {
    Screens& screens = platform->screens();
    // the extension's first MonitorsChanged may come after the desk is up, and is read once
    GnomeDesk::waitUntil([] { return false; }, 1500);
    const auto first = screens.screens();
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->size(), 2);
    CallWatch calls;
    ASSERT_TRUE(calls.start(desk.bus()));
    for (int read = 0; read < 3; ++read) {
        const auto again = screens.screens();
        ASSERT_TRUE(again.has_value());
        ASSERT_EQ(again->size(), 2);
        for (qsizetype i = 0; i < again->size(); ++i) {
            EXPECT_EQ(again->at(i).frame, first->at(i).frame);
            EXPECT_EQ(again->at(i).visibleFrame, first->at(i).visibleFrame);
            EXPECT_TRUE(screens.displayUuid(again->at(i).screenNumber.value<quint32>()).has_value());
        }
        GnomeDesk::waitUntil([] { return false; }, 200);
    }
    const QStringList called = calls.stop();
    EXPECT_TRUE(called.isEmpty()) << called.join(u' ').toStdString();
}

// An extension of interface version 1, as an older release of the program installed it: its signals name
// the window that changed and nothing more. The backend keeps no list of its own then (no windows
// generation, so every sample scans), and each read after a change asks the extension again.
class GnomeBackendOlderExtension : public GnomeBackend {
protected:
    void SetUp() override {
        if (!GnomeDesk::available())
            GTEST_SKIP() << "gnome-shell, Xwayland or dbus-daemon is not installed";
        const QString built = GnomeDesk::extensionForm(GnomeDesk::builtForms(), GnomeDesk::shellVersion());
        ASSERT_FALSE(built.isEmpty());
        ASSERT_TRUE(folder.isValid());
        for (const QString& name : QDir(built).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(built + u'/' + name, folder.filePath(name)));
        QFile service(folder.filePath(QStringLiteral("service.js")));
        ASSERT_TRUE(service.open(QIODevice::ReadOnly));
        QByteArray text = service.readAll();
        service.close();
        // the version, and the two signals that carry what changed, taken out
        const std::pair<QByteArray, QByteArray> changes[] = {
            {"const INTERFACE_VERSION = 2;", "const INTERFACE_VERSION = 1;"},
            {"this._object?.emit_signal('WindowUpdated', parameters);", "void parameters;"},
            {"this._object?.emit_signal('StackingChanged', new this._glib.Variant('(at)', [ids]));",
             "void ids;"},
        };
        for (const auto& [from, to] : changes) {
            ASSERT_EQ(text.count(from), 1) << from.toStdString();
            text.replace(from, to);
        }
        ASSERT_TRUE(service.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(service.write(text), text.size());
        service.close();
        options.extensionFolder = folder.path();
        GnomeBackend::SetUp();
    }

    QTemporaryDir folder;
};

TEST_F(GnomeBackendOlderExtension, EveryReadAfterAChangeAsksAgain) {
    Accessibility& ax = platform->accessibility();
    ASSERT_EQ(ax.isProcessTrusted(), Trust::trusted);
    EXPECT_FALSE(ax.windowsGeneration().has_value()) << "a list is kept without the signals that keep it";
    const std::optional<Opened> xterm = openXterm();
    ASSERT_TRUE(xterm.has_value()) << "no xterm listed with one window and its frame";
    const Element window = xterm->window;

    CallWatch calls;
    ASSERT_TRUE(calls.start(desk.bus()));
    int announced = 0;
    QObject::connect(&notifications, &Notifications::windowsMayHaveChanged, [&] { ++announced; });
    const Rect target{1440 + 200, 300, 500, 400};
    ASSERT_TRUE(moveElsewhere(window, target));
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return near(frameOf(window), target, 13); }, 5000))
        << "it stands at " << frameOf(window).value_or(Rect{}).x << "," << frameOf(window).value_or(Rect{}).y;
    // a read asks afresh, so it may see the move before the signal that tells of it comes
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return announced > 0; }, 5000));
    EXPECT_FALSE(ax.windowsGeneration().has_value());
    EXPECT_TRUE(calls.stop().contains(QStringLiteral("GetWindows")));
}

TEST_F(GnomeBackend, AnUnpluggedMonitorIsReported) {
    int changes = 0;
    QObject::connect(&notifications, &Notifications::screenParametersChanged, [&](double) { ++changes; });
    ASSERT_TRUE(desk.unplug(QStringLiteral("Meta-1"))) << desk.error().toStdString();
    EXPECT_TRUE(GnomeDesk::waitUntil([&] { return changes > 0; }, 5000));
    const auto screens = platform->screens().screens();
    ASSERT_TRUE(screens.has_value());
    EXPECT_EQ(screens->size(), 1);
}

} // namespace
} // namespace quillamore
