#include "GnomeRig.h"

#include "GnomeDesk.h"
#include "ProgramRun.h"
#include "Readings.h"
#include "WindowMoves.h"

#include "desktop/Desktop.h"
#include "desktop/WindowAccess.h"
#include "placement/ApplyLayout.h"
#include "platform/gnome/GnomePlatform.h"
#include "platform/SystemClock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#ifndef QUILLAMORE_DESK_CLIENT
#define QUILLAMORE_DESK_CLIENT "desk_client"
#endif

namespace quillamore {

namespace {

using Clock = BenchClock;

const QString shellService = QStringLiteral("org.quillamore.Shell");
const QString shellPath = QStringLiteral("/org/quillamore/Shell");
const QString shellInterface = QStringLiteral("org.quillamore.Shell1");

// Every signal of the extension's interface, counted as it arrives on our own connection to the desk's
// session bus.
class SignalCount : public QObject {
    Q_OBJECT
public:
    explicit SignalCount(QDBusConnection bus) {
        for (const char* name : {"WindowOpened", "WindowClosed", "WindowChanged", "FocusChanged",
                                 "WindowUpdated", "StackingChanged", "MonitorsChanged", "WorkAreasChanged"})
            bus.connect(shellService, shellPath, shellInterface, QLatin1String(name), this,
                        SLOT(seen(QDBusMessage)));
    }
    int count = 0;
    QStringList names; // of every signal seen, in order

public slots:
    void seen(const QDBusMessage& message) {
        ++count;
        names << message.member();
    }
};

QString load(const ShellLoad& l) {
    return QStringLiteral("%1/%2").arg(l.msPerMinute, 0, 'g', 6).arg(l.wakeupsPerMinute, 0, 'g', 6);
}

// The methods called in a dbus-monitor's output whose time stamps fall within [from, to), in seconds
// since the epoch.
QStringList callsBetween(const QByteArray& output, double from, double to) {
    static const QRegularExpression call(QStringLiteral("^method call time=([0-9.]+) .* member=(\\S+)$"));
    QStringList called;
    for (const QByteArray& line : output.split('\n')) {
        const QRegularExpressionMatch m = call.match(QString::fromLatin1(line));
        const double at = m.hasMatch() ? m.captured(1).toDouble() : NAN;
        if (at >= from && at < to)
            called << m.captured(2);
    }
    return called;
}

double epochSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

ShellLoad parseLoad(const QString& text) {
    const QStringList parts = text.split(u'/');
    return parts.size() == 2 ? ShellLoad{parts[0].toDouble(), parts[1].toDouble()} : ShellLoad{};
}

// One window count on a GNOME desk of its own.
class GnomeRun {
public:
    GnomeRun(const Options& options, int windows)
        : m_options(options) {
        m_figures.windows = windows;
    }

    ~GnomeRun() {
        m_run.stop();
        endClients(m_clients);
        m_signals.reset();
        m_mover.reset();
        m_platform.reset();
        m_desk.stop();
    }

    std::optional<GnomeFigures> measure() {
        if (!startDesk() || !openWindows())
            return std::nullopt;
        if (waitForQuietShell())
            say("GNOME, %d windows: gnome-shell went quiet", windows());
        else
            say("GNOME, %d windows: gnome-shell is still busy; its figures include that", windows());

        // what the extension costs the shell while nothing changes: the shell with it and without it,
        // in two halves each, taken in turn so that a slow drift of the shell's own pace falls on both
        say("GNOME, %d windows: gnome-shell with and without the extension, %d s each", windows(),
            m_options.seconds);
        Period on, off;
        int signalsOn = 0;
        QStringList signalNames;
        for (int half = 0; half < 2; ++half) {
            waitForSilence();
            const int signalsNow = m_signals->count;
            if (!shellLoad(on, m_options.seconds * 500))
                return fail("gnome-shell's CPU could not be read");
            signalsOn += m_signals->count - signalsNow;
            signalNames += m_signals->names.mid(signalsNow);
            if (!extensions("DisableExtension") ||
                !m_run.waitUntil([&] { return !extensionAnswers(); }, 5000))
                return fail("the extension could not be disabled");
            m_run.wait(3000);
            if (!shellLoad(off, m_options.seconds * 500))
                return fail("gnome-shell's CPU could not be read");
            if (!extensions("EnableExtension") || !m_run.waitUntil([&] { return extensionAnswers(); }, 5000))
                return fail("the extension could not be enabled again");
            m_run.wait(3000);
        }
        m_figures.extensionOn = on.load();
        m_figures.extensionOff = off.load();
        m_figures.signalsExtensionOn = signalsOn;
        if (signalsOn > 0)
            say("GNOME, %d windows: the extension's signals while idle: %s", windows(),
                qPrintable(signalNames.join(u' ')));

        // what mutter does by itself when the monitor comes back
        say("GNOME, %d windows: a replug with the program not running", windows());
        const std::optional<int> alone = replugWithoutProgram();
        if (!alone)
            return std::nullopt;
        m_figures.backWithoutProgram = *alone;
        m_figures.awayWindows = int(onRight(m_places, rightArea).size());

        say("GNOME, %d windows: %d moves of one window with the program not running", windows(), moveCount);
        const std::optional<double> movesAlone = moveCost();
        if (!movesAlone)
            return fail("the moves could not be made or measured");

        if (!startProgram())
            return std::nullopt;
        say("GNOME, %d windows: the program settles for 8 s", windows());
        m_run.wait(8000);
        if (!m_run.runs())
            return fail("the program ended while settling");
        // With no tray on the desk its settings window opens at launch; a user would put it away, and
        // the shell would not draw it.
        if (!minimizeProgram())
            return fail("the program's settings window could not be minimized");
        m_run.wait(3000);
        // The shell has drawn the minimizing; the periods start once it is back at rest, and a minute
        // after that: in the first minute after such work it is still busier than later, which would fall
        // on the first period alone.
        waitForQuietShell();
        m_run.wait(60000);

        say("GNOME, %d windows: measuring for %d s", windows(), m_options.seconds);
        // every call on the extension's interface, as the bus sees it
        QProcess monitor;
        monitor.start(QStringLiteral("dbus-monitor"),
                      {QStringLiteral("--address"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("type='method_call',interface='org.quillamore.Shell1'")});
        monitor.waitForStarted(5000);
        m_run.wait(500);
        const int signalsAtStart = m_signals->count;
        double extensionRuns = -extensionCosts().first;
        const double startEpoch = epochSeconds();
        const Clock::time_point start = Clock::now();
        const auto programStart = m_run.cpu();
        const auto shellStart = cpuTime(m_desk.shellPid());
        m_run.wait(m_options.seconds * 1000);
        const auto programEnd = m_run.cpu();
        const auto shellEnd = cpuTime(m_desk.shellPid());
        const Clock::time_point end = Clock::now();
        const double endEpoch = epochSeconds();
        extensionRuns += extensionCosts().first;
        if (!programStart || !programEnd || !shellStart || !shellEnd || !m_run.runs())
            return fail("the program ended while measured, or a CPU could not be read");

        m_figures.signalsWithProgram = m_signals->count - signalsAtStart;
        if (m_figures.signalsWithProgram > 0)
            say("GNOME, %d windows: the extension's signals with the program: %s", windows(),
                qPrintable(m_signals->names.mid(signalsAtStart).join(u' ')));
        const double seconds = secondsBetween(start, end);
        m_figures.programCpuPercent = cpuMsBetween(*programStart, *programEnd) / (seconds * 1000.0) * 100.0;
        m_figures.withProgram = {cpuMsBetween(*shellStart, *shellEnd) / seconds * 60.0,
                                 timeslicesBetween(*shellStart, *shellEnd) / seconds * 60.0};
        m_run.takeSamples(start, end, m_figures);

        // That period, and more in turns with the program stopped and running again (WS SW WS): the two
        // halves of each pair side by side, so that the shell's drift and the machine's noise fall on both.
        const Turn first{m_figures.withProgram.msPerMinute,
                         mainThreadMs(*shellStart, *shellEnd) / seconds * 60.0, startEpoch, endEpoch};
        std::vector<Turn> with{first}, stopped;
        for (const bool running : {false, false, true, true, false}) {
            const double runsBefore = extensionCosts().first;
            const std::optional<Turn> turn = idleTurn(running);
            if (running)
                extensionRuns += extensionCosts().first - runsBefore;
            if (!turn)
                return fail("the program could not be stopped or let go on, or a CPU could not be read");
            (running ? with : stopped).push_back(*turn);
        }
        m_run.pause(false);
        m_figures.extensionIdleRuns = int(extensionRuns);
        say("GNOME, %d windows: the extension's callbacks while the program ran idle: %d", windows(),
            m_figures.extensionIdleRuns);
        monitor.terminate();
        monitor.waitForFinished(5000);
        const QByteArray calls = monitor.readAllStandardOutput();
        for (const Turn& t : with) {
            const QStringList called = callsBetween(calls, t.startEpoch, t.endEpoch);
            say("GNOME, %d windows: calls of the extension's methods in %.0f s with the program running: %d "
                "%s",
                windows(), t.endEpoch - t.startEpoch, int(called.size()), qPrintable(called.join(u' ')));
            m_figures.allWith.push_back(t.allMs);
            m_figures.mainWith.push_back(t.mainMs);
            m_figures.callsWith.push_back(double(called.size()));
        }
        for (const Turn& t : stopped) {
            m_figures.allStopped.push_back(t.allMs);
            m_figures.mainStopped.push_back(t.mainMs);
        }

        say("GNOME, %d windows: %d moves of one window with the program running", windows(), moveCount);
        const std::optional<double> movesWith = moveCost();
        if (!movesWith)
            return fail("the moves could not be made or measured");
        say("GNOME, %d windows: one move costs gnome-shell %.2f ms with the program running, %.2f ms "
            "without it: %.2f ms for the program",
            windows(), *movesWith / moveCount, *movesAlone / moveCount,
            (*movesWith - *movesAlone) / moveCount);
        say("GNOME, %d windows: the extension's callbacks take %.0f us of one move", windows(),
            m_figures.extensionMoveUs);
        m_run.wait(5000);
        if (!m_run.readMemory(m_figures.idle))
            return fail("the program's memory could not be read");

        switch (runReplugs(
            m_run, m_options.replugs, QStringLiteral("GNOME, %1 windows").arg(windows()),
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
        for (const QByteArray& line : m_run.said())
            say("GNOME, %d windows: the program said: %s", windows(), line.constData());
        return m_figures;
    }

private:
    static constexpr int aloneMs = 6000;
    // The desk's monitors in the program's coordinates: Meta-0 left and primary below the top bar,
    // Meta-1 right of it.
    static constexpr Rect leftArea{0, 32, 1440, 868};
    static constexpr Rect rightArea{1440, 0, 1920, 1080};

    // gnome-shell's CPU and wakeups over periods added together
    struct Period {
        double ms = 0;
        double wakeups = 0;
        double seconds = 0;
        ShellLoad load() const { return {ms / seconds * 60.0, wakeups / seconds * 60.0}; }
    };

    int windows() const { return m_figures.windows; }

    // gnome-shell over one period of nothing happening: ms a minute of the whole shell and of its main
    // thread, and the calls of the extension's methods
    struct Turn {
        double allMs = NAN;
        double mainMs = NAN;
        double startEpoch = 0, endEpoch = 0; // seconds since the epoch, as dbus-monitor stamps its lines
    };

    // The main thread's run time (its id is the process's) between two readings.
    double mainThreadMs(const CpuTime& from, const CpuTime& to) const {
        const QString main = QString::number(m_desk.shellPid());
        if (!from.runNs.contains(main) || !to.runNs.contains(main))
            return NAN;
        return double(to.runNs.value(main) - from.runNs.value(main)) / 1e6;
    }

    // One period with the program running or stopped.
    std::optional<Turn> idleTurn(bool running) {
        if (!m_run.pause(!running))
            return std::nullopt;
        // what the program had queued while stopped, and our own stop, are past
        m_run.wait(2000);
        const double startEpoch = epochSeconds();
        const Clock::time_point start = Clock::now();
        const auto from = cpuTime(m_desk.shellPid());
        m_run.wait(m_options.seconds * 1000);
        const auto to = cpuTime(m_desk.shellPid());
        const double seconds = secondsBetween(start, Clock::now());
        const double endEpoch = epochSeconds();
        if (!from || !to)
            return std::nullopt;
        const Turn turn{cpuMsBetween(*from, *to) / seconds * 60.0, mainThreadMs(*from, *to) / seconds * 60.0,
                        startEpoch, endEpoch};
        say("GNOME, %d windows: gnome-shell %.1f ms/min, its main thread %.1f, with the program %s",
            windows(), turn.allMs, turn.mainMs, running ? "running" : "stopped");
        return turn;
    }

    // The extension's callbacks so far, how many and their time in microseconds, from its last line in
    // the shell's log; 0 before its first.
    std::pair<double, double> extensionCosts() const {
        static const QRegularExpression line(
            QStringLiteral("Quillamore: ([0-9]+) callbacks took ([0-9]+) us"));
        QRegularExpressionMatchIterator all = line.globalMatch(QString::fromUtf8(m_desk.shellLog()));
        std::pair<double, double> last{0, 0};
        while (all.hasNext()) {
            const QRegularExpressionMatch m = all.next();
            last = {m.captured(1).toDouble(), m.captured(2).toDouble()};
        }
        return last;
    }
    double extensionUs() const { return extensionCosts().second; }

    std::nullopt_t fail(const char* why) {
        say("GNOME, %d windows: %s", windows(), why);
        m_run.keepHome();
        say("the program's stderr: %s", qPrintable(m_run.logPath()));
        return std::nullopt;
    }

    bool startDesk() {
        if (!gnome::GnomeDesk::available()) {
            say("gnome-shell, Xwayland or dbus-daemon is not installed");
            return false;
        }
        // the extension logs the time its callbacks take, for the cost of a move on its account
        qputenv("QUILLAMORE_SHELL_COSTS", "1");
        if (!m_desk.start()) {
            say("the GNOME desk did not start: %s", qPrintable(m_desk.error()));
            return false;
        }
        // our own hands on the windows, through the extension on a connection of our own
        m_platform = std::make_unique<GnomePlatform>(m_notifications, gnome::ShellBus(m_desk.bus()));
        m_mover =
            std::make_unique<WindowAccess>(m_platform->accessibility(), m_platform->workspace(), m_clock);
        m_signals = std::make_unique<SignalCount>(m_desk.bus());
        return true;
    }

    bool extensions(const char* method) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.gnome.Shell.Extensions"), QLatin1String(method));
        call << gnome::GnomeDesk::extensionUuid;
        return m_desk.bus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    bool extensionAnswers() {
        return m_desk.bus()
                   .call(QDBusMessage::createMethodCall(shellService, shellPath, shellInterface,
                                                        QStringLiteral("GetVersion")),
                         QDBus::Block, 1000)
                   .type() == QDBusMessage::ReplyMessage;
    }

    // One Wayland window (gtk3-demo) and the rest X11 windows through Xwayland (desk_client, three
    // applications), half of them on each monitor, cascaded so that no two windows of one monitor share
    // a place.
    bool openWindows() {
        if (!startXwaylandClients(m_run, windows() - 1, QStringLiteral("400x300+100+100"),
                                  m_desk.tempDir() + QStringLiteral("/clients.log"), m_clients))
            return false;
        if (m_desk.spawn({QStringLiteral("gtk3-demo")}, QStringLiteral("gtk3-demo.log")) <= 0) {
            say("gtk3-demo did not start");
            return false;
        }
        if (!m_run.waitUntil([&] { return int(frames().size()) == windows(); }, 20000)) {
            say("%d windows opened, a scan finds %d", windows(), int(frames().size()));
            return false;
        }

        // each where the cascade puts it, in the size it opened in
        const QHash<QUuid, Rect> opened = frames();
        QList<QUuid> ids = opened.keys();
        std::sort(ids.begin(), ids.end());
        QHash<QUuid, Rect> targets;
        for (int n = 0; n < int(ids.size()); ++n) {
            const Rect r = opened.value(ids[n]);
            const bool right = n % 2 == 1;
            const int step = n / 2;
            const Rect area = right ? rightArea : leftArea;
            const int spanX = std::max(1, int(area.width - r.width) - 60);
            const int spanY = std::max(1, int(area.height - r.height) - 60);
            targets.insert(ids[n], Rect{area.x + 10 + (step * 37) % spanX, area.y + 10 + (step * 23) % spanY,
                                        r.width, r.height});
        }
        if (!moveAll(targets)) {
            say("the windows could not be put in their places");
            return false;
        }
        m_places = frames();
        return int(m_places.size()) == windows();
    }

    // The shell has just drawn the new windows; the periods start once it stayed nearly idle for 2 s.
    bool waitForQuietShell() {
        const auto end = Clock::now() + std::chrono::seconds(60);
        auto before = cpuTime(m_desk.shellPid());
        while (before && Clock::now() < end) {
            m_run.wait(2000);
            const auto now = cpuTime(m_desk.shellPid());
            if (now && cpuMsBetween(*before, *now) <= 6)
                return true;
            before = now;
        }
        return false;
    }

    // The extension announces the windows and monitors it finds when it is enabled, and a window that
    // was just moved may still report its last frame: a period of nothing happening starts once it has
    // said nothing for 3 s.
    void waitForSilence() {
        int last = m_signals->count;
        auto quietSince = Clock::now();
        m_run.waitUntil(
            [&] {
                if (m_signals->count != last) {
                    last = m_signals->count;
                    quietSince = Clock::now();
                }
                return Clock::now() - quietSince >= std::chrono::seconds(3);
            },
            20000);
    }

    bool shellLoad(Period& into, int ms) {
        const Clock::time_point start = Clock::now();
        const auto from = cpuTime(m_desk.shellPid());
        m_run.wait(ms);
        const auto to = cpuTime(m_desk.shellPid());
        if (!from || !to)
            return false;
        into.ms += cpuMsBetween(*from, *to);
        into.wakeups += timeslicesBetween(*from, *to);
        into.seconds += secondsBetween(start, Clock::now());
        return true;
    }

    // Our windows as a scan sees them now, by id: every window on the desk but the program's own.
    QHash<QUuid, Rect> frames(WindowAccess::Scan* scanOut = nullptr) {
        const auto displays = Desktop::displays(m_platform->screens());
        WindowAccess::Scan scan = m_mover->scan(displays.value_or(QList<Display>{}), {});
        QHash<QUuid, Rect> found;
        for (const SavedWindow& window : scan.windows)
            if (m_places.isEmpty() ? !window.app.contains(QStringLiteral("uillamore"), Qt::CaseInsensitive)
                                   : m_places.contains(window.id))
                found.insert(window.id, window.frame);
        if (scanOut)
            *scanOut = std::move(scan);
        return found;
    }

    bool moveAll(const QHash<QUuid, Rect>& targets) {
        return moveUntilThere(
            m_run, *m_mover, [this](WindowAccess::Scan* scan) { return frames(scan); }, targets);
    }

    // Meta-1 away: mutter moves its windows onto Meta-0, and we move them on to places of their own
    // there, as someone working on one monitor would. Left alone, mutter would put them back where they
    // were when Meta-1 returns, and the program would have nothing to do.
    bool unplugAndRearrange() {
        if (!m_desk.unplug(QStringLiteral("Meta-1"))) {
            fail("Meta-1 could not be unplugged");
            return false;
        }
        if (!moveAll(ontoLeft(m_places, leftArea, rightArea))) {
            fail("the windows could not be moved on Meta-0");
            return false;
        }
        m_run.wait(2000);
        return true;
    }

    // How many of the windows of Meta-1 mutter puts back in their places by itself; nothing when the
    // desk failed.
    std::optional<int> replugWithoutProgram() {
        if (!unplugAndRearrange())
            return std::nullopt;
        if (!m_desk.resetMonitors())
            return fail("Meta-1 could not be plugged back");
        m_run.wait(aloneMs);
        const QHash<QUuid, Rect> now = frames();
        const int back = inPlace(onRight(m_places, rightArea), now);
        if (inPlace(m_places, now) < int(m_places.size()) && !moveAll(m_places))
            return fail("the windows could not be put back by hand");
        m_run.wait(1000);
        return back;
    }

    std::optional<Replug> replug() {
        if (inPlace(m_places, frames()) != int(m_places.size()))
            return fail("the windows were not in their places before the unplug");
        if (!unplugAndRearrange())
            return std::nullopt;
        if (!m_desk.resetMonitors())
            return fail("Meta-1 could not be plugged back");
        // from the moment mutter answered the call that brought Meta-1 back
        const Clock::time_point plugged = m_desk.appliedAt();
        const int all = int(m_places.size());
        Replug result;
        if (m_run.waitUntil([&] { return inPlace(m_places, frames()) == all; }, notBackMs)) {
            const Clock::time_point backAt = Clock::now();
            result.back = secondsBetween(plugged, backAt);
            if (const std::optional<double> settled = m_run.settledToBack(plugged, backAt))
                result.settledToBack = *settled;
            else
                say("GNOME, %d windows: no \"displays settled\" line between the replug and the windows' "
                    "return",
                    windows());
        } else if (!moveAll(m_places)) {
            return fail("the windows could not be put back by hand");
        }
        // the program's latest sample holds the windows in place before the next unplug
        m_run.wait(5000);
        return result;
    }

    static constexpr int moveCount = 40;

    // gnome-shell's CPU over moves of one window back and forth, made by a connection of their own as a
    // user's would come, each followed by a quarter second for whatever it sets off.
    std::optional<double> moveCost() {
        const auto listed = m_platform->accessibility().windows(true);
        if (!listed)
            return std::nullopt;
        const auto window = std::find_if(listed->begin(), listed->end(), [](const gnome::ShellWindow& w) {
            return w.clientType == QStringLiteral("x11") && !w.state.minimized &&
                   !w.wmClass.contains(QStringLiteral("uillamore"), Qt::CaseInsensitive);
        });
        if (window == listed->end())
            return std::nullopt;
        const QString name = QStringLiteral("running-cost-mover");
        const gnome::ShellBus mover(
            QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), name));
        gnome::WireFrame frame{window->id,          window->frame.x,      window->frame.y,
                               window->frame.width, window->frame.height, {}};
        const int home = frame.x;
        const double extensionFrom = extensionUs();
        const auto from = cpuTime(m_desk.shellPid());
        bool ok = true;
        for (int i = 0; i < moveCount && ok; ++i) {
            frame.x = home + (i % 2 == 0 ? 7 : 0);
            ok = mover.applyFrames({frame}, 2000).ok();
            m_run.wait(250);
        }
        const auto to = cpuTime(m_desk.shellPid());
        QDBusConnection::disconnectFromBus(name);
        if (!ok || !from || !to)
            return std::nullopt;
        m_figures.extensionMoveUs = (extensionUs() - extensionFrom) / moveCount;
        return cpuMsBetween(*from, *to);
    }

    bool minimizeProgram() {
        const auto listed = m_platform->accessibility().windows(true);
        if (!listed)
            return false;
        QList<gnome::WireFrame> own;
        for (const gnome::ShellWindow& w : *listed)
            if (w.wmClass.contains(QStringLiteral("uillamore"), Qt::CaseInsensitive) ||
                w.appId.contains(QStringLiteral("uillamore"), Qt::CaseInsensitive))
                own.append({w.id, w.frame.x, w.frame.y, w.frame.width, w.frame.height,
                            QVariantMap{{QStringLiteral("minimized"), true}}});
        if (own.isEmpty())
            return true;
        return gnome::ShellBus(m_desk.bus()).applyFrames(own, 2000).ok();
    }

    // the desk's session (its buses, Wayland socket, Xwayland display and session type) is in our
    // environment, where the desk put it
    bool startProgram() { return m_run.start(m_options.program); }

    const Options& m_options;
    GnomeFigures m_figures;
    gnome::GnomeDesk m_desk;
    Notifications m_notifications;
    SystemClock m_clock;
    std::unique_ptr<GnomePlatform> m_platform;
    std::unique_ptr<WindowAccess> m_mover;
    std::unique_ptr<SignalCount> m_signals;
    std::vector<std::unique_ptr<QProcess>> m_clients;
    QHash<QUuid, Rect> m_places; // where each window was put after it opened
    ProgramRun m_run;
};

} // namespace

QString GnomeFigures::line() const {
    return QStringLiteral("gnome-figures %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17 %18 %19 "
                          "%20 %21 %22 %23 %24 %25")
        .arg(windows)
        .arg(programCpuPercent, 0, 'g', 6)
        .arg(load(extensionOn), load(extensionOff), load(withProgram))
        .arg(signalsExtensionOn)
        .arg(signalsWithProgram)
        .arg(samples)
        .arg(samplesPerMinute, 0, 'g', 6)
        .arg(gapMin, 0, 'g', 6)
        .arg(gapMedian, 0, 'g', 6)
        .arg(gapMax, 0, 'g', 6)
        .arg(backWithoutProgram)
        .arg(awayWindows)
        .arg(numbers(replugs), numbers(settledToBack), idle.text(), replugged.text())
        .arg(numbers(mainWith), numbers(mainStopped), numbers(allWith), numbers(allStopped),
             numbers(callsWith))
        .arg(extensionMoveUs, 0, 'g', 6)
        .arg(extensionIdleRuns);
}

std::optional<GnomeFigures> GnomeFigures::parse(const QString& text) {
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.size() != 26 || words[0] != QStringLiteral("gnome-figures"))
        return std::nullopt;
    GnomeFigures f;
    f.windows = words[1].toInt();
    f.programCpuPercent = words[2].toDouble();
    f.extensionOn = parseLoad(words[3]);
    f.extensionOff = parseLoad(words[4]);
    f.withProgram = parseLoad(words[5]);
    f.signalsExtensionOn = words[6].toInt();
    f.signalsWithProgram = words[7].toInt();
    f.samples = words[8].toInt();
    f.samplesPerMinute = words[9].toDouble();
    f.gapMin = words[10].toDouble();
    f.gapMedian = words[11].toDouble();
    f.gapMax = words[12].toDouble();
    f.backWithoutProgram = words[13].toInt();
    f.awayWindows = words[14].toInt();
    f.replugs = parseNumbers(words[15]);
    f.settledToBack = parseNumbers(words[16]);
    f.idle = Memory::parse(words[17]);
    f.replugged = Memory::parse(words[18]);
    f.mainWith = parseNumbers(words[19]);
    f.mainStopped = parseNumbers(words[20]);
    f.allWith = parseNumbers(words[21]);
    f.allStopped = parseNumbers(words[22]);
    f.callsWith = parseNumbers(words[23]);
    f.extensionMoveUs = words[24].toDouble();
    f.extensionIdleRuns = words[25].toInt();
    return f;
}

std::optional<GnomeFigures> measureOnGnomeDesk(const Options& options, int windows) {
    return GnomeRun(options, windows).measure();
}

} // namespace quillamore

#include "GnomeRig.moc"
