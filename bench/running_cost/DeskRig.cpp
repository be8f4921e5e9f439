#include "DeskRig.h"

#include "Desk.h"
#include "FakeLogind.h"
#include "Readings.h"

#include "desktop/Desktop.h"
#include "desktop/WindowAccess.h"
#include "placement/ApplyLayout.h"
#include "platform/SystemClock.h"
#include "platform/x11/X11Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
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
        stopProgram();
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
        wait(m_options.seconds * 1000);
        const Reading idleEnd = read();
        if (!idleStart.server || !idleEnd.server)
            return fail("the X server's CPU could not be read");
        m_figures.serverIdleMsPerMinute = cpuMsBetween(*idleStart.server, *idleEnd.server) /
                                          secondsBetween(idleStart.at, idleEnd.at) * 60.0;

        if (!startProgram())
            return std::nullopt;
        // past the restore after launch and the first samples
        say("%d windows: the program settles for 8 s", windows());
        wait(8000);
        if (!programRuns())
            return fail("the program ended while settling");

        say("%d windows: measuring for %d s", windows(), m_options.seconds);
        const Reading start = read();
        if (!start.program || !start.server)
            return fail("the CPU of the program or of the X server could not be read");
        wait(m_options.seconds * 1000);
        const Reading end = read();
        if (!end.program || !end.server || !programRuns())
            return fail("the program ended while measured");
        summarise(start, end);
        if (!readMemory(m_figures.idle))
            return fail("the program's memory could not be read");

        for (int round = 1; round <= m_options.replugs; ++round) {
            const std::optional<Replug> result = replug();
            if (!result)
                return std::nullopt;
            if (!programRuns())
                return fail("the program ended during a replug");
            if (result->back >= 0)
                say("%d windows: replug %d: back after %.2f s, %.2f s after the displays settled", windows(),
                    round, result->back, result->settledToBack);
            else
                say("%d windows: replug %d: not back after %d s", windows(), round, notBackMs / 1000);
            m_figures.replugs.push_back(result->back);
            m_figures.settledToBack.push_back(result->settledToBack);
        }
        if (m_options.replugs > 0 && !readMemory(m_figures.replugged))
            return fail("the program's memory could not be read");

        // as a user first meets the views: the menu from the tray icon, closed again, then the settings
        // window; each built and drawn, and whatever it reads loaded
        if (!openMenu())
            return std::nullopt;
        wait(2000);
        if (!openSettings())
            return std::nullopt;
        wait(2000);
        if (!programRuns() || !readMemory(m_figures.settings))
            return fail(
                "the program's memory could not be read after the menu and the settings window opened");
        m_log->poll();
        for (const QByteArray& line : m_log->others())
            say("%d windows: the program said: %s", windows(), line.constData());
        return m_figures;
    }

    QString programLog() const { return m_home.filePath(QStringLiteral("stderr.log")); }

private:
    static constexpr int notBackMs = 15000;
    static constexpr int quietTimeoutMs = 120000;
    static constexpr int pollMs = 20;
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

    std::nullopt_t fail(const char* why) {
        say("%d windows: %s", windows(), why);
        // kept for a look at what the program said
        m_home.setAutoRemove(false);
        say("the program's stderr: %s", qPrintable(programLog()));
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
        struct Kind {
            const char* wmClass;
            const char* titles[3];
        };
        static const Kind kinds[] = {
            {"notes,Notes", {"Shopping", "Ideas", "Meeting notes"}},
            {"term,Terminal", {"~", "build", "logs"}},
            {"browser,Browser", {"News", "Mail", "Search results"}},
            {"editor,Editor", {"main.cpp", "README.md", "notes.txt"}},
        };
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
            wait(2000);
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

    // How many windows are within 2 points of where they were opened.
    int inPlace() {
        const QHash<QUuid, Rect> now = frames();
        int placed = 0;
        for (auto it = m_places.cbegin(); it != m_places.cend(); ++it)
            if (now.contains(it.key()) && close(now.value(it.key()), it.value()))
                ++placed;
        return placed;
    }

    bool startProgram() {
        if (!m_home.isValid() ||
            !QDir(m_home.path())
                 .mkdir(QStringLiteral("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            say("no home for the program");
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_home.filePath(QStringLiteral(".local/state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_desk.display()));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_desk.sessionBusAddress());
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_desk.systemBusAddress());
        // one line per sample, capture and restore, stamped by the program itself, on stderr even
        // without a terminal
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("quillamore.capture.debug=true;quillamore.restore.debug=true"));
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                           QStringLiteral("%{time process} %{category} %{message}"));
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));

        // it has run before: the first launch's menu does not open by itself
        const QString settingsFolder = m_home.filePath(QStringLiteral(".config/Quillamore"));
        QFile settings(settingsFolder + QStringLiteral("/Quillamore.conf"));
        if (!QDir().mkpath(settingsFolder) || !settings.open(QIODevice::WriteOnly) ||
            settings.write("[General]\nhasOpened=true\n") <= 0) {
            say("the program's settings could not be written");
            return false;
        }

        m_environment = environment;
        m_log = std::make_unique<CaptureLog>(programLog());
        m_program.setProcessEnvironment(environment);
        m_program.setStandardOutputFile(QProcess::nullDevice());
        m_program.setStandardErrorFile(programLog());
        // the program goes with us, should we die
        m_program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_program.start(m_options.program, {});
        if (!m_program.waitForStarted(5000)) {
            say("the program did not start: %s", qPrintable(m_program.errorString()));
            return false;
        }
        return true;
    }

    bool readMemory(Memory& into) {
        if (m_program.state() != QProcess::Running)
            return false;
        const auto now = memory(pid_t(m_program.processId()));
        if (now)
            into = *now;
        return now.has_value();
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
            wait(100);
        if (!icon) {
            fail("the program's tray icon was not found");
            return false;
        }
        if (!xdotool({QStringLiteral("mousemove"), QString::number(icon->first),
                      QString::number(icon->second), QStringLiteral("click"), QStringLiteral("1")})) {
            fail("the click on the tray icon failed");
            return false;
        }
        wait(2000);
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
        second.setProcessEnvironment(m_environment);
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

    bool programRuns() {
        QCoreApplication::processEvents();
        return m_program.state() == QProcess::Running;
    }

    void stopProgram() {
        if (m_program.state() == QProcess::NotRunning)
            return;
        m_program.terminate();
        if (!m_program.waitForFinished(10000)) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    Reading read() const {
        Reading r;
        r.at = Clock::now();
        if (m_program.state() == QProcess::Running)
            r.program = cpuTime(pid_t(m_program.processId()));
        r.server = cpuTime(m_desk.serverPid());
        return r;
    }

    // Lets time pass while following the program's output and our own X and D-Bus events.
    void wait(int ms) {
        waitUntil([] { return false; }, ms);
    }

    bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (m_log)
                m_log->poll();
            QCoreApplication::processEvents();
            if (condition())
                return true;
            if (Clock::now() >= end)
                return false;
            QThread::msleep(pollMs);
        }
    }

    void summarise(const Reading& start, const Reading& end) {
        const double seconds = secondsBetween(start.at, end.at);
        m_figures.programCpuPercent = cpuMsBetween(*start.program, *end.program) / (seconds * 1000.0) * 100.0;
        m_figures.serverMsPerMinute = cpuMsBetween(*start.server, *end.server) / seconds * 60.0;

        std::vector<double> stamps;
        for (const CaptureLog::Line& line : m_log->lines())
            if (line.kind == CaptureLog::Kind::sample && line.seen >= start.at && line.seen <= end.at)
                stamps.push_back(std::isnan(line.programSeconds) ? secondsBetween(start.at, line.seen)
                                                                 : line.programSeconds);
        m_figures.samples = int(stamps.size());
        m_figures.samplesPerMinute = double(stamps.size()) / seconds * 60.0;
        std::vector<double> gaps;
        for (size_t i = 1; i < stamps.size(); ++i)
            gaps.push_back(stamps[i] - stamps[i - 1]);
        if (!gaps.empty()) {
            std::sort(gaps.begin(), gaps.end());
            m_figures.gapMin = gaps.front();
            m_figures.gapMedian = gaps[gaps.size() / 2];
            m_figures.gapMax = gaps.back();
        }
        int captures = 0;
        for (const CaptureLog::Line& line : m_log->lines())
            if (line.kind == CaptureLog::Kind::capture && line.seen >= start.at && line.seen <= end.at)
                ++captures;
        if (captures > 0)
            say("%d windows: %d captures besides the samples while measured", windows(), captures);
    }

    // Moves windows and waits until the window manager has them there; false when it did not.
    bool moveAll(const QHash<QUuid, Rect>& targets) {
        // openbox pulls the windows of a vanished monitor back to the edge of the screen when it gets
        // round to it, which may be after our move; so a window not there yet is asked again
        auto lastAsked = Clock::now() - std::chrono::seconds(1);
        const bool moved = waitUntil(
            [&] {
                WindowAccess::Scan scan;
                const QHash<QUuid, Rect> now = frames(&scan);
                const bool ask = Clock::now() - lastAsked >= std::chrono::milliseconds(500);
                bool all = true;
                for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
                    if (now.contains(it.key()) && close(now.value(it.key()), it.value()))
                        continue;
                    all = false;
                    if (ask)
                        m_mover->move(scan.handles, it.key(), it.value());
                }
                if (ask)
                    lastAsked = Clock::now();
                return all;
            },
            10000);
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

    struct Replug {
        double back = -1;           // seconds from the replug; -1: not back within the time allowed
        double settledToBack = NAN; // seconds from the last "displays settled" line before that
    };

    // One unplug and replug of the right monitor: how long until every window is back in its place,
    // counted from the replug and from the program's start of the restore; nothing when the desk failed.
    std::optional<Replug> replug() {
        if (inPlace() != int(m_places.size()))
            return fail("the windows were not in their places before the unplug");
        if (!m_desk.unplug(QStringLiteral("DUMMY1")))
            return fail("DUMMY1 could not be unplugged");

        // openbox only pulls the windows of a vanished monitor to the edge of the screen; a desktop's
        // window manager brings them onto the monitor that is left, and so do we
        QHash<QUuid, Rect> onLeft;
        for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
            const Rect& r = it.value();
            if (r.x + r.width / 2 < rightArea.x)
                continue;
            onLeft.insert(it.key(),
                          Rect{std::clamp(r.x - rightArea.x, 0.0, leftArea.width - r.width),
                               std::clamp(r.y, 0.0, leftArea.height - r.height), r.width, r.height});
        }
        if (!moveAll(onLeft))
            return fail("the window manager did not move the windows onto DUMMY0");
        wait(2000);

        if (!m_desk.plug(QStringLiteral("DUMMY1"), QStringLiteral("1920x1080"), QStringLiteral("--right-of"),
                         QStringLiteral("DUMMY0")))
            return fail("DUMMY1 could not be plugged back");
        const auto plugged = Clock::now();
        const int all = int(m_places.size());
        Replug result;
        if (waitUntil([&] { return inPlace() == all; }, notBackMs)) {
            const auto backAt = Clock::now();
            result.back = secondsBetween(plugged, backAt);
            // the restore that put them back is the last one begun before they were; the log is read
            // every round of the wait, so a line is seen within one poll of being written, and once more
            // now for one written during the last scan
            m_log->poll();
            std::optional<Clock::time_point> settled;
            for (const CaptureLog::Line& line : m_log->lines())
                if (line.kind == CaptureLog::Kind::settled && line.seen >= plugged &&
                    (line.seen <= backAt || !settled))
                    settled = std::min(line.seen, backAt);
            if (settled)
                result.settledToBack = secondsBetween(*settled, backAt);
            else
                say("%d windows: no \"displays settled\" line between the replug and the windows' return",
                    windows());
        }
        // the next round starts from the same desk: the windows put back by our hand, and a sample to
        // remember them there
        else if (!moveAll(m_places))
            return fail("the windows could not be put back by hand");
        // the program's latest sample holds the windows in place before the next unplug
        wait(5000);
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
    QTemporaryDir m_home;
    QProcess m_program;
    QProcessEnvironment m_environment; // the program's
    std::unique_ptr<CaptureLog> m_log;
};

} // namespace

std::optional<Figures> measureOnDesk(const Options& options, int windows) {
    return Run(options, windows).measure();
}

} // namespace quillamore
