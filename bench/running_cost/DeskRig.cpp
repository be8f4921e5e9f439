#include "DeskRig.h"

#include "Desk.h"
#include "FakeLogind.h"
#include "ProgramRun.h"
#include "Readings.h"
#include "WindowMoves.h"

#include "desktop/Desktop.h"
#include "desktop/WindowAccess.h"
#include "placement/ApplyLayout.h"
#include "platform/SystemClock.h"
#include "platform/x11/X11Platform.h"

#include <QHash>
#include <QProcess>

#include <chrono>
#include <optional>
#include <vector>

namespace quillamore {

namespace {

using Clock = BenchClock;

// One window count on a desk of its own.
class Run {
public:
    Run(const Options& options, int windows)
        : m_options(options) {
        m_figures.windows = windows;
    }

    ~Run() {
        m_run.stop();
        m_mover.reset();
        m_platform.reset();
        m_logind.reset();
        m_clients.clear();
        m_desk.stop();
    }

    std::optional<Figures> measure() {
        if (!startDesk() || !openWindows())
            return std::nullopt;

        const auto opened = Clock::now();
        if (waitForQuietServer())
            say("%d windows: the X server went quiet %.0f s after the windows opened", windows(),
                secondsBetween(opened, Clock::now()));
        else
            say("%d windows: the X server is still busy after %d s; its figures include that", windows(),
                quietTimeoutMs / 1000);
        // the X server's own pace on this desk, with the windows open and nobody looking at them
        say("%d windows: the X server alone for %d s", windows(), m_options.seconds);
        const Reading idleStart = read();
        m_run.wait(m_options.seconds * 1000);
        const Reading idleEnd = read();
        if (!idleStart.server || !idleEnd.server)
            return fail("the X server's CPU could not be read");
        m_figures.serverIdleMsPerMinute = cpuMsBetween(*idleStart.server, *idleEnd.server) /
                                          secondsBetween(idleStart.at, idleEnd.at) * 60.0;
        say("%d windows: %d moves of one window by the user, without the program", windows(), userMoves);
        const std::optional<MoveCost> alone = moveOneWindow(m_figures.serverIdleMsPerMinute, NAN);
        if (!alone)
            return fail("the window the user moves did not move");
        m_figures.serverMsPerMoveAlone = alone->serverMs;

        if (!startProgram())
            return std::nullopt;

        // past the restore after launch and the first samples
        say("%d windows: the program settles for 8 s", windows());
        m_run.wait(8000);
        if (!m_run.runs())
            return fail("the program ended while settling");

        say("%d windows: measuring for %d s", windows(), m_options.seconds);
        const Reading start = read();
        if (!start.program || !start.server)
            return fail("the CPU of the program or of the X server could not be read");
        m_run.wait(m_options.seconds * 1000);
        const Reading end = read();
        if (!end.program || !end.server || !m_run.runs())
            return fail("the program ended while measured");
        summarise(start, end);
        if (!m_run.readMemory(m_figures.idle))
            return fail("the program's memory could not be read");

        say("%d windows: %d moves of one window by the user, with the program", windows(), userMoves);
        const std::optional<MoveCost> moved =
            moveOneWindow(m_figures.serverMsPerMinute, m_figures.programCpuPercent * 600.0);
        if (!moved)
            return fail("the window the user moves did not move");
        if (!m_run.runs())
            return fail("the program ended while a window was moved");
        m_figures.programMsPerMove = moved->programMs;
        m_figures.serverMsPerMove = moved->serverMs;

        switch (runReplugs(
            m_run, m_options.replugs, QStringLiteral("%1 windows").arg(windows()),
            [this] { return replug(); }, m_figures)) {
        case ReplugsEnd::deskFailed:
            return std::nullopt;
        case ReplugsEnd::programEnded:
            return fail("the program ended during a replug");
        case ReplugsEnd::done:
            break;
        }
        if (m_options.replugs > 0 && !m_run.readMemory(m_figures.replugged))
            return fail("the program's memory could not be read");

        // as a user first meets the views: the menu from the tray icon, closed again, then the settings
        // window; each built and drawn, and whatever it reads loaded
        if (!openMenu())
            return std::nullopt;
        m_run.wait(2000);
        if (!openSettings())
            return std::nullopt;
        m_run.wait(2000);
        if (!m_run.runs() || !m_run.readMemory(m_figures.settings))
            return fail(
                "the program's memory could not be read after the menu and the settings window opened");
        for (const QByteArray& line : m_run.said())
            say("%d windows: the program said: %s", windows(), line.constData());
        return m_figures;
    }

private:
    static constexpr int quietTimeoutMs = 120000;
    // The desk's monitors: DUMMY0 left and primary with the panel's 30 pixels along its bottom,
    // DUMMY1 right of it.
    static constexpr Rect leftArea{0, 0, 1440, 870};
    static constexpr Rect rightArea{1440, 0, 1920, 1080};

    struct Reading {
        Clock::time_point at;
        std::optional<CpuTime> program;
        std::optional<CpuTime> server;
    };

    int windows() const { return m_figures.windows; }

    static constexpr int userMoves = 5;
    static constexpr int userMoveGapMs = 5000;
    struct MoveCost {
        double programMs = NAN;
        double serverMs = NAN;
    };
    // One window moved by the user (its client asks, the window manager moves it) every 5 s, longer than
    // a sample takes to come; the CPU of each move, less what the idle pace (ms a minute) would have used.
    std::optional<MoveCost> moveOneWindow(double serverIdleMsPerMinute, double programIdleMsPerMinute) {
        const QString window = QString::number(m_clients.front()->windows().front());
        const Reading start = read();
        for (int i = 0; i < userMoves; ++i) {
            const QStringList place = i % 2 == 0 ? QStringList{QStringLiteral("600"), QStringLiteral("300")}
                                                 : QStringList{QStringLiteral("200"), QStringLiteral("100")};
            if (m_desk.run(QStringList{QStringLiteral("xdotool"), QStringLiteral("windowmove"), window} +
                           place) != 0)
                return std::nullopt;
            m_run.wait(userMoveGapMs);
        }
        const Reading end = read();
        // back where the replugs expect it, and long enough for a sample to see it there
        if (!start.server || !end.server || !moveAll(m_places))
            return std::nullopt;
        m_run.wait(userMoveGapMs);
        const double minutes = secondsBetween(start.at, end.at) / 60.0;
        MoveCost cost;
        cost.serverMs =
            (cpuMsBetween(*start.server, *end.server) - serverIdleMsPerMinute * minutes) / userMoves;
        if (start.program && end.program)
            cost.programMs =
                (cpuMsBetween(*start.program, *end.program) - programIdleMsPerMinute * minutes) / userMoves;
        return cost;
    }

    std::nullopt_t fail(const char* why) {
        say("%d windows: %s", windows(), why);
        // kept for a look at what the program said
        m_run.keepHome();
        say("the program's stderr: %s", qPrintable(m_run.logPath()));
        return std::nullopt;
    }

    bool startDesk() {
        // a tray for the program's icon, so its menu stays closed until it is clicked, as on a desktop
        desk::Desk::Options options;
        options.panelKind.tray = true;
        if (!m_desk.start(options)) {
            say("the test desk did not start: %s", qPrintable(m_desk.error()));
            return false;
        }
        // logind on the desk's system bus, so the program follows the session as it does in a real
        // one; it answers from a thread of its own
        m_logind = std::make_unique<FakeLogind>();
        if (!m_logind->isRegistered()) {
            say("the fake logind could not take its name on the desk's system bus");
            return false;
        }
        // our own hands on the windows, on connections of our own
        m_platform = std::make_unique<X11Platform>(m_notifications);
        if (!m_platform->isConnected()) {
            say("no connection to the desk's X server");
            return false;
        }
        m_mover =
            std::make_unique<WindowAccess>(m_platform->accessibility(), m_platform->workspace(), m_clock);
        return true;
    }

    // Several applications of a few kinds, half their windows on each monitor, cascaded so that no two
    // windows of one monitor share a place.
    bool openWindows() {
        static const WindowKind kinds[] = {notesKind, terminalKind, browserKind, editorKind};
        const int count = windows();
        const int perKind = count / int(std::size(kinds));
        int opened = 0;
        for (int k = 0; k < int(std::size(kinds)); ++k) {
            const int mine = perKind + (k < count % int(std::size(kinds)) ? 1 : 0);
            QStringList arguments{QStringLiteral("--class"), QString::fromLatin1(kinds[k].wmClass)};
            for (int i = 0; i < mine; ++i, ++opened) {
                const bool right = opened % 2 == 1;
                const int step = opened / 2;
                const Rect area = right ? rightArea : leftArea;
                const int width = right ? 480 : 400;
                const int height = right ? 360 : 300;
                // room for openbox's frame around the client
                const int spanX = int(area.width) - width - 60;
                const int spanY = int(area.height) - height - 60;
                const int x = int(area.x) + 10 + (step * 37) % spanX;
                const int y = int(area.y) + 10 + (step * 23) % spanY;
                arguments << QStringLiteral("--title") << QString::fromLatin1(kinds[k].titles[i % 3])
                          << QStringLiteral("--geometry")
                          << QStringLiteral("%1x%2+%3+%4").arg(width).arg(height).arg(x).arg(y)
                          << QStringLiteral("--open") << QStringLiteral("1");
            }
            auto client = m_desk.startClient(arguments, 60000);
            if (!client) {
                say("a client with %d windows did not start", mine);
                return false;
            }
            m_clients.push_back(std::move(client));
        }
        m_places = frames();
        if (int(m_places.size()) != count) {
            say("%d windows opened, a scan finds %d", count, int(m_places.size()));
            return false;
        }
        return true;
    }

    // New windows keep the X server, openbox and the panel busy for a while (with 250 windows, for
    // many seconds); the baseline starts once the server stayed nearly idle for two seconds.
    bool waitForQuietServer() {
        const auto end = Clock::now() + std::chrono::milliseconds(quietTimeoutMs);
        auto before = cpuTime(m_desk.serverPid());
        while (before && Clock::now() < end) {
            m_run.wait(2000);
            const auto now = cpuTime(m_desk.serverPid());
            if (now && cpuMsBetween(*before, *now) <= 10)
                return true;
            before = now;
        }
        return false;
    }

    // Our windows as a scan sees them now, by id.
    QHash<QUuid, Rect> frames(WindowAccess::Scan* scanOut = nullptr) {
        const auto displays = Desktop::displays(m_platform->screens());
        WindowAccess::Scan scan = m_mover->scan(displays.value_or(QList<Display>{}), {});
        QHash<QUuid, Rect> found;
        static const QStringList ours{QStringLiteral("Notes"), QStringLiteral("Terminal"),
                                      QStringLiteral("Browser"), QStringLiteral("Editor")};
        for (const SavedWindow& window : scan.windows)
            if (ours.contains(window.app))
                found.insert(window.id, window.frame);
        if (scanOut)
            *scanOut = std::move(scan);
        return found;
    }

    bool startProgram() {
        // the desk's display and buses
        QProcessEnvironment session;
        session.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_desk.display()));
        session.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_desk.sessionBusAddress());
        session.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_desk.systemBusAddress());
        return m_run.start(m_options.program, session);
    }

    // Runs xdotool on the desk; its output, or nothing when it failed.
    std::optional<QByteArray> xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return tool.readAllStandardOutput();
    }

    // The program's tray icon, as the user clicks it: its window inside the panel along the bottom of the
    // primary monitor; the centre in root coordinates.
    std::optional<std::pair<int, int>> trayIcon() {
        const auto found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--class"), QStringLiteral("Quillamore")});
        if (!found)
            return std::nullopt;
        for (const QByteArray& id : found->split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            const auto shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                        QString::fromLatin1(id.trimmed())});
            if (!shell)
                continue;
            QHash<QByteArray, int> values;
            for (const QByteArray& line : shell->split('\n')) {
                const qsizetype equals = line.indexOf('=');
                if (equals > 0)
                    values.insert(line.left(equals), line.mid(equals + 1).toInt());
            }
            const int x = values.value("X"), y = values.value("Y"), width = values.value("WIDTH"),
                      height = values.value("HEIGHT");
            if (y >= int(leftArea.height) && width > 0 && width <= 64 && height <= 64)
                return std::pair{x + width / 2, y + height / 2};
        }
        return std::nullopt;
    }

    // Opens the menu with a click on the tray icon and closes it with Escape.
    bool openMenu() {
        std::optional<std::pair<int, int>> icon;
        for (int tries = 0; tries < 50 && !(icon = trayIcon()); ++tries)
            m_run.wait(100);
        if (!icon) {
            fail("the program's tray icon was not found");
            return false;
        }
        if (!xdotool({QStringLiteral("mousemove"), QString::number(icon->first),
                      QString::number(icon->second), QStringLiteral("click"), QStringLiteral("1")})) {
            fail("the click on the tray icon failed");
            return false;
        }
        m_run.wait(2000);
        const auto shown = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("^Quillamore menu$")});
        if (!shown || shown->trimmed().isEmpty()) {
            fail("the menu did not open from the tray icon");
            return false;
        }
        if (!xdotool({QStringLiteral("key"), QStringLiteral("Escape")})) {
            fail("Escape to close the menu failed");
            return false;
        }
        return true;
    }

    // A second start of the program, as a user's, which asks the running one for its settings window.
    bool openSettings() {
        QProcess second;
        second.setProcessEnvironment(m_run.environment());
        second.setStandardOutputFile(QProcess::nullDevice());
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(m_options.program, {QStringLiteral("settings")});
        if (!second.waitForFinished(10000)) {
            second.kill();
            second.waitForFinished(5000);
            fail("asking for the settings window did not end within 10 s");
            return false;
        }
        if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0) {
            fail("the running program did not take the request for its settings window");
            return false;
        }
        return true;
    }

    struct Load {
        std::optional<CpuTime> server, windowManager, program;
    };
    Load load() const {
        return {cpuTime(m_desk.serverPid()), cpuTime(m_desk.windowManagerPid()), m_run.cpu()};
    }

    Reading read() const {
        Reading r;
        r.at = Clock::now();
        r.program = m_run.cpu();
        r.server = cpuTime(m_desk.serverPid());
        return r;
    }

    void summarise(const Reading& start, const Reading& end) {
        const double seconds = secondsBetween(start.at, end.at);
        m_figures.programCpuPercent = cpuMsBetween(*start.program, *end.program) / (seconds * 1000.0) * 100.0;
        m_figures.wakeupsPerSecond = wakeupsBetween(*start.program, *end.program) / seconds;
        say("%d windows: the program's CPU, ms: %.3f (%lld threads, then %lld; %.0f by its ticks)", windows(),
            cpuMsBetween(*start.program, *end.program), qlonglong(start.program->threads.size()),
            qlonglong(end.program->threads.size()), end.program->tickMs - start.program->tickMs);
        m_figures.serverMsPerMinute = cpuMsBetween(*start.server, *end.server) / seconds * 60.0;

        m_run.takeSamples(start.at, end.at, m_figures);
        const int captures = m_run.captures(start.at, end.at);
        if (captures > 0)
            say("%d windows: %d captures besides the samples while measured", windows(), captures);
    }

    // Moves windows and waits until the window manager has them there; false when it did not.
    bool moveAll(const QHash<QUuid, Rect>& targets) {
        const bool moved = moveUntilThere(
            m_run, *m_mover, [this](WindowAccess::Scan* scan) { return frames(scan); }, targets);
        if (!moved) {
            const QHash<QUuid, Rect> now = frames();
            int shown = 0;
            for (auto it = targets.cbegin(); it != targets.cend() && shown < 5; ++it) {
                const Rect r = now.value(it.key());
                if (close(r, it.value()))
                    continue;
                ++shown;
                say("wanted %g,%g %gx%g, found %g,%g %gx%g", it.value().x, it.value().y, it.value().width,
                    it.value().height, r.x, r.y, r.width, r.height);
            }
        }
        return moved;
    }

    // One unplug and replug of the right monitor: how long until every window is back in its place,
    // counted from the replug and from the program's start of the restore; nothing when the desk failed.
    std::optional<Replug> replug() {
        if (inPlace(m_places, frames()) != int(m_places.size()))
            return fail("the windows were not in their places before the unplug");
        if (!m_desk.unplug(QStringLiteral("DUMMY1")))
            return fail("DUMMY1 could not be unplugged");

        // openbox only pulls the windows of a vanished monitor to the edge of the screen; a desktop's
        // window manager brings them onto the monitor that is left, and so do we
        const std::optional<CpuTime> serverBeforeMoves = cpuTime(m_desk.serverPid());
        const auto movesAsked = Clock::now();
        if (!moveAll(ontoLeft(m_places, leftArea, rightArea)))
            return fail("the window manager did not move the windows onto DUMMY0");
        const auto movesDone = Clock::now();
        const std::optional<CpuTime> serverAfterMoves = cpuTime(m_desk.serverPid());
        m_run.wait(2000);

        if (!m_desk.plug(QStringLiteral("DUMMY1"), QStringLiteral("1920x1080"), QStringLiteral("--right-of"),
                         QStringLiteral("DUMMY0")))
            return fail("DUMMY1 could not be plugged back");
        const auto plugged = Clock::now();
        const Load atPlug = load();
        const int all = int(m_places.size());
        Replug result;
        if (m_run.waitUntil([&] { return inPlace(m_places, frames()) == all; }, notBackMs)) {
            const auto backAt = Clock::now();
            const Load atBack = load();
            // nothing but the restore happens between the two: the settle delay before it is idle
            if (atPlug.server && atBack.server)
                m_figures.restoreServerMs.push_back(cpuMsBetween(*atPlug.server, *atBack.server));
            if (atPlug.windowManager && atBack.windowManager)
                m_figures.restoreWindowManagerMs.push_back(
                    cpuMsBetween(*atPlug.windowManager, *atBack.windowManager));
            if (atPlug.program && atBack.program)
                m_figures.restoreProgramMs.push_back(cpuMsBetween(*atPlug.program, *atBack.program));
            m_figures.benchMovesSeconds.push_back(secondsBetween(movesAsked, movesDone));
            if (serverBeforeMoves && serverAfterMoves)
                m_figures.benchMovesServerMs.push_back(cpuMsBetween(*serverBeforeMoves, *serverAfterMoves));
            result.back = secondsBetween(plugged, backAt);
            if (const std::optional<double> settled = m_run.settledToBack(plugged, backAt))
                result.settledToBack = *settled;
            else
                say("%d windows: no \"displays settled\" line between the replug and the windows' return",
                    windows());
        }
        // the next round starts from the same desk: the windows put back by our hand, and a sample to
        // remember them there
        else if (!moveAll(m_places))
            return fail("the windows could not be put back by hand");
        // the program's latest sample holds the windows in place before the next unplug
        m_run.wait(5000);
        return result;
    }

    const Options& m_options;
    Figures m_figures;
    desk::Desk m_desk;
    std::unique_ptr<FakeLogind> m_logind;
    Notifications m_notifications;
    SystemClock m_clock;
    std::unique_ptr<X11Platform> m_platform;
    std::unique_ptr<WindowAccess> m_mover;
    std::vector<std::unique_ptr<desk::Client>> m_clients;
    QHash<QUuid, Rect> m_places; // where each window was put when opened
    ProgramRun m_run;
};

} // namespace

std::optional<Figures> measureOnDesk(const Options& options, int windows) {
    return Run(options, windows).measure();
}

} // namespace quillamore
