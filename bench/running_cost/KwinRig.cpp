/*
 * Takes one window count through a fixed sequence on a headless KWin desk and returns the figures.
 * KwinRun::measure() first takes the baselines without the program (idle CPU, drags, a replug),
 * then starts it and repeats them, so that the two can be compared. The places saved by
 * openWindows() are the reference from then on: drags and replugs have to end with the windows
 * back on them. A step that fails says why and ends the run without figures, and the destructor
 * takes the desk down. The figures pass between processes as one line, through line() and parse().
 */
#include "KwinRig.h"

#include "KwinDesk.h"
#include "ProgramRun.h"
#include "Readings.h"
#include "WindowMoves.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QRect>

#include <signal.h>
#include <sys/prctl.h>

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
using Places = QHash<QString, QRect>; // by KWin's window id

// KWin's layout as the desk lays it out.
const QRect leftOutput{0, 0, 1440, 900};
const QRect rightOutput{1440, 0, 1440, 900};
const QSize windowSize{320, 220};

// Compares the top-left corners only, so a changed size goes unnoticed. Two pixels either way
// pass: (100, 100) matches (102, 98) but not (103, 100).
bool near(const QRect& a, const QRect& b) {
    return std::abs(a.x() - b.x()) <= 2 && std::abs(a.y() - b.y()) <= 2;
}

// A window missing from now counts as not in place, and one that only now holds is ignored, so the
// result equals places.size() exactly when each saved window is back.
int inPlace(const Places& places, const Places& now) {
    int n = 0;
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        n += now.contains(it.key()) && near(now.value(it.key()), it.value()) ? 1 : 0;
    return n;
}

// The script's calls to the program, counted by a monitor of the desk's session bus.
class CallCount {
public:
    explicit CallCount(const QString& bus) {
        m_monitor.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), bus,
                                                         QStringLiteral("interface='org.quillamore.KWin1'")});
        m_monitor.waitForStarted(5000);
    }
    ~CallCount() {
        m_monitor.terminate();
        if (!m_monitor.waitForFinished(3000))
            m_monitor.kill();
    }
    // Returns a running total, so a caller takes the difference of two readings. It reads only
    // complete lines that have already reached QProcess, which needs events processed in between,
    // as ProgramRun::wait() does. Signals and method returns start with other words and are not
    // counted.
    int count() {
        while (m_monitor.canReadLine())
            if (m_monitor.readLine().startsWith("method call"))
                ++m_calls;
        return m_calls;
    }

private:
    QProcess m_monitor;
    int m_calls = 0;
};

class KwinRun {
public:
    KwinRun(const Options& options, int windows)
        : m_options(options) {
        m_figures.windows = windows;
    }

    // Ends the program and the clients while KWin and its bus still run, then the monitor, and the
    // desk last. It also serves each early return of measure(), when some of these were never
    // started.
    ~KwinRun() {
        m_run.stop();
        endClients(m_clients);
        m_calls.reset();
        m_desk.stop();
    }

    std::optional<KwinFigures> measure() {
        if (!startDesk() || !openWindows())
            return std::nullopt;
        m_run.wait(3000);
        say("KWin, %d windows: kwin_wayland alone for %d s", windows(), m_options.seconds);
        const auto alone = kwinLoad(m_options.seconds * 1000);
        if (!alone)
            return fail("kwin_wayland's CPU could not be read");
        m_figures.kwinAlone = *alone;
        say("KWin, %d windows: %d drags of one window by the user, without the program", windows(),
            userMoves);
        // The program does not run yet and has no idle pace to take off, so NAN goes in and
        // programMs stays NAN. kwin_wayland's pace was measured just before.
        const std::optional<MoveCost> movedAlone = moveOneWindow(m_figures.kwinAlone, NAN);
        if (!movedAlone)
            return fail("the window the user drags did not move");
        m_figures.kwinMsPerMoveAlone = movedAlone->kwinMs;

        say("KWin, %d windows: a replug with the program not running", windows());
        const std::optional<int> back = replugWithoutProgram();
        if (!back)
            return std::nullopt;
        m_figures.backWithoutProgram = *back;
        m_figures.awayWindows = int(away().size());

        // Started only once replugWithoutProgram() has put the windows back, so that the program
        // first sees them in the places replug() later expects.
        if (!m_run.start(m_options.program))
            return fail("the program did not start");
        say("KWin, %d windows: the program settles for 8 s", windows());
        m_run.wait(8000);
        if (!m_run.runs())
            return fail("the program ended while settling");

        say("KWin, %d windows: measuring for %d s", windows(), m_options.seconds);
        // The readings enclose one wait, and the rates are divided by the time that really passed,
        // not by the seconds asked for. 12 calls in 30 s make 24 a minute; 150 ms of CPU in 30 s
        // make 0.5 percent.
        const int callsAtStart = m_calls->count();
        const Clock::time_point start = Clock::now();
        const auto programStart = m_run.cpu();
        const auto kwinStart = cpuTime(m_desk.kwinPid());
        m_run.wait(m_options.seconds * 1000);
        const auto programEnd = m_run.cpu();
        const auto kwinEnd = cpuTime(m_desk.kwinPid());
        const Clock::time_point end = Clock::now();
        if (!programStart || !programEnd || !kwinStart || !kwinEnd || !m_run.runs())
            return fail("the program ended while measured, or a CPU could not be read");
        const double seconds = secondsBetween(start, end);
        m_figures.callsPerMinute = (m_calls->count() - callsAtStart) / seconds * 60.0;
        m_figures.programCpuPercent = cpuMsBetween(*programStart, *programEnd) / (seconds * 1000.0) * 100.0;
        m_figures.wakeupsPerSecond = wakeupsBetween(*programStart, *programEnd) / seconds;
        m_figures.kwinWithProgram = cpuMsBetween(*kwinStart, *kwinEnd) / seconds * 60.0;
        m_run.takeSamples(start, end, m_figures);
        if (!m_run.readMemory(m_figures.idle))
            return fail("the program's memory could not be read");

        say("KWin, %d windows: %d drags of one window by the user, with the program", windows(), userMoves);
        // One percent of a CPU is 600 ms in each minute, hence the factor: 0.5 percent becomes an
        // idle pace of 300 ms a minute.
        const std::optional<MoveCost> moved =
            moveOneWindow(m_figures.kwinWithProgram, m_figures.programCpuPercent * 600.0);
        if (!moved)
            return fail("the window the user drags did not move");
        // moveOneWindow() still returns a cost when the program has gone, with programMs left at
        // NAN, so the program's end has to be caught here.
        if (!m_run.runs())
            return fail("the program ended while a window was dragged");
        m_figures.programMsPerMove = moved->programMs;
        m_figures.kwinMsPerMove = moved->kwinMs;

        switch (runReplugs(
            m_run, m_options.replugs, QStringLiteral("KWin, %1 windows").arg(windows()),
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
            say("KWin, %d windows: the program said: %s", windows(), line.constData());
        return m_figures;
    }

private:
    static constexpr int aloneMs = 6000;
    static constexpr int userMoves = 5;
    static constexpr int userMoveGapMs = 5000;

    struct MoveCost {
        double programMs = NAN;
        double kwinMs = NAN;
    };
    // One window dragged by the user every 5 s, longer than a sample takes to come, there and back: the
    // CPU of each drag, less what the idle pace (ms a minute) would have used. Where to grip it is found
    // before, as that asks KWin itself.
    std::optional<MoveCost> moveOneWindow(double kwinIdleMsPerMinute, double programIdleMsPerMinute) {
        // A QHash gives its keys in no fixed order; sorting makes both calls, without and with the
        // program, drag the same window. m_places must hold at least one window by now.
        QList<QString> ids = m_places.keys();
        std::sort(ids.begin(), ids.end());
        const QString id = ids.front();
        const std::optional<QPoint> by = grip(id);
        if (!by)
            return std::nullopt;
        const QPoint away = *by + QPoint(60, 40);
        const Clock::time_point start = Clock::now();
        const auto programStart = m_run.cpu();
        const auto kwinStart = cpuTime(m_desk.kwinPid());
        for (int i = 0; i < userMoves; ++i) {
            // Even turns drag out by (60, 40), odd ones drag back from there. The fifth turn goes
            // out again, which leaves the window displaced and makes putBackByHand() necessary
            // below.
            if (!(i % 2 == 0 ? m_desk.drag(*by, away) : m_desk.drag(away, *by)))
                return std::nullopt;
            m_run.wait(userMoveGapMs);
        }
        // Read before putBackByHand(), so that its scripts and polling are not charged to the
        // drags.
        const auto programEnd = m_run.cpu();
        const auto kwinEnd = cpuTime(m_desk.kwinPid());
        const double minutes = secondsBetween(start, Clock::now()) / 60.0;
        // back where the replugs expect it, and long enough for a sample to see it there
        if (!kwinStart || !kwinEnd || !putBackByHand())
            return std::nullopt;
        m_run.wait(userMoveGapMs);
        MoveCost cost;
        // The idle pace is taken off for the whole period, gaps included, before the rest is
        // shared among the drags. With 400 ms used in 0.4 minutes at an idle 600 ms a minute, (400
        // - 240) / 5 gives 32 ms a drag. A result below zero is passed on as it is.
        cost.kwinMs = (cpuMsBetween(*kwinStart, *kwinEnd) - kwinIdleMsPerMinute * minutes) / userMoves;
        if (programStart && programEnd)
            cost.programMs =
                (cpuMsBetween(*programStart, *programEnd) - programIdleMsPerMinute * minutes) / userMoves;
        return cost;
    }

    int windows() const { return m_figures.windows; }

    // Returns nullopt_t so that functions with different optional results can all end in return
    // fail(...); unplugAndDrag() calls it and returns false. The home is kept because the log
    // named next lies in it.
    std::nullopt_t fail(const char* why) {
        say("KWin, %d windows: %s", windows(), why);
        m_run.keepHome();
        say("the program's stderr: %s", qPrintable(m_run.logPath()));
        return std::nullopt;
    }

    bool startDesk() {
        if (!kwin::KwinDesk::available()) {
            say("the Debian 13 root with KWin is missing (scripts/test makes it)");
            return false;
        }
        kwin::KwinDesk::Options options;
        // KWin reads the program's script beside the program
        options.binds << QDir::cleanPath(
            QFileInfo(m_options.program).dir().filePath(QStringLiteral("../share")));
        if (!m_desk.start(options)) {
            say("the KWin desk did not start: %s", qPrintable(m_desk.error()));
            return false;
        }
        m_calls = std::make_unique<CallCount>(m_desk.sessionBusAddress());
        return true;
    }

    // What counts depends on m_places: while it is empty, all windows but those of the class
    // skipped below; once openWindows() has filled it, only the saved ones, so that a window
    // opened later cannot upset the counts or the grips.
    Places frames(QHash<QString, int>* stack = nullptr) {
        Places found;
        for (const QJsonValue& v : m_desk.windows()) {
            const QJsonObject w = v.toObject();
            if (w[QStringLiteral("resourceClass")].toString().contains(QStringLiteral("uillamore"),
                                                                       Qt::CaseInsensitive))
                continue;
            if (!m_places.isEmpty() && !m_places.contains(w[QStringLiteral("id")].toString()))
                continue;
            if (stack)
                stack->insert(w[QStringLiteral("id")].toString(), w[QStringLiteral("stack")].toInt());
            found.insert(w[QStringLiteral("id")].toString(),
                         QRect(int(w[QStringLiteral("x")].toDouble()), int(w[QStringLiteral("y")].toDouble()),
                               int(w[QStringLiteral("width")].toDouble()),
                               int(w[QStringLiteral("height")].toDouble())));
        }
        return found;
    }

    // Puts the window there, at a size all share, so that a drag finds a corner of each uncovered.
    void place(const QString& id, const QPoint& corner) {
        // KWin's answer is not looked at here: putBackByHand() polls frames() until the windows
        // are there, and openWindows() reads the places a second later.
        m_desk.evaluate(
            QStringLiteral("for (const w of workspace.windowList()) if (w.internalId.toString() === "
                           "'%1') w.frameGeometry = { x: %2, y: %3, width: %4, height: %5 };")
                .arg(id)
                .arg(corner.x())
                .arg(corner.y())
                .arg(windowSize.width())
                .arg(windowSize.height()));
    }

    // A point of the window that no window above it covers.
    std::optional<QPoint> grip(const QString& id) {
        QHash<QString, int> stack;
        const Places now = frames(&stack);
        const QRect r = now.value(id);
        // near the corners first, then anywhere on a grid over it
        std::vector<QPoint> candidates{r.topLeft() + QPoint(15, 15), r.topRight() + QPoint(-15, 15),
                                       r.bottomLeft() + QPoint(15, -15), r.bottomRight() + QPoint(-15, -15)};
        // For a 320 by 220 window this adds 16 columns by 11 rows, 176 points; the corner points
        // stay ahead of them and win when free.
        for (int y = r.top() + 10; y < r.bottom() - 5; y += 20)
            for (int x = r.left() + 10; x < r.right() - 5; x += 20)
                candidates.emplace_back(x, y);
        for (const QPoint& p : candidates) {
            bool covered = false;
            // The higher stack number is nearer the top, so only windows above can cover the
            // point; the window's own number never exceeds itself.
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                covered = covered || (stack.value(it.key()) > stack.value(id) && it.value().contains(p));
            if (!covered)
                return p;
        }
        return std::nullopt;
    }

    // One Wayland window (gtk3-demo) and the rest X11 windows through Xwayland (desk_client, three
    // applications), half of them on each output, cascaded.
    bool openWindows() {
        if (!startXwaylandClients(m_run, windows() - 1, QStringLiteral("300x200+100+100"),
                                  m_desk.tempDir() + QStringLiteral("/clients.log"), m_clients))
            return false;
        if (m_desk.spawn({QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("gtk3-demo")},
                         QStringLiteral("gtk3-demo")) <= 0) {
            say("gtk3-demo did not start");
            return false;
        }
        if (!m_run.waitUntil([&] { return int(frames().size()) == windows(); }, 20000)) {
            say("%d windows opened, KWin lists %d", windows(), int(frames().size()));
            return false;
        }
        QList<QString> ids = frames().keys();
        std::sort(ids.begin(), ids.end());
        for (int n = 0; n < int(ids.size()); ++n) {
            // Odd indices go right, even ones left. For n = 3, step is 1 and the corner is (1440 +
            // 170 + 10 + 97, 110 + 10 + 61) = (1717, 181). The remainders keep corners within
            // (879, 519) of the output's own, so a 320 by 220 window fits inside 1440 by 900.
            const QRect area = n % 2 == 1 ? rightOutput : leftOutput;
            const int step = n / 2;
            // the right output's windows apart from where the left's are, once KWin moves them over
            const QPoint shift = n % 2 == 1 ? QPoint(170, 110) : QPoint(0, 0);
            place(ids[n], area.topLeft() + shift + QPoint(10 + (step * 97) % 700, 10 + (step * 61) % 400));
        }
        m_run.wait(1000);
        // Saved as KWin reports them, not as they were asked for, so whatever KWin adjusted is
        // already part of the reference.
        m_places = frames();
        return int(m_places.size()) == windows();
    }

    // In ms a minute over the time really passed: 45 ms of CPU in 30 s give 90.
    std::optional<double> kwinLoad(int ms) {
        const Clock::time_point start = Clock::now();
        const auto from = cpuTime(m_desk.kwinPid());
        m_run.wait(ms);
        const auto to = cpuTime(m_desk.kwinPid());
        if (!from || !to)
            return std::nullopt;
        return cpuMsBetween(*from, *to) / secondsBetween(start, Clock::now()) * 60.0;
    }

    // Goes by the saved places, not the present ones, so it names the same windows while Virtual-1
    // is unplugged and they sit on Virtual-0.
    QStringList away() const {
        QStringList ids;
        for (auto it = m_places.cbegin(); it != m_places.cend(); ++it)
            if (rightOutput.contains(it.value().center()))
                ids << it.key();
        return ids;
    }

    // Virtual-1 away: KWin moves its windows onto Virtual-0, and we drag them on there, as someone working
    // on one output would; KWin then leaves them where they were dragged when Virtual-1 returns.
    bool unplugAndDrag() {
        if (!m_desk.unplug(QStringLiteral("Virtual-1"))) {
            fail("Virtual-1 could not be unplugged");
            return false;
        }
        m_run.wait(500);
        // the window on top first: each dragged one leaves room for those below
        QHash<QString, int> stack;
        frames(&stack);
        QStringList order = away();
        std::sort(order.begin(), order.end(),
                  [&](const QString& a, const QString& b) { return stack.value(a) > stack.value(b); });
        // Numbers the dragged windows, and with that their places: in the first round, 0 goes to
        // (20, 640), 1 to (350, 640) and 4, one row up, to (240, 610).
        int n = 0;
        for (const QString& id : order) {
            const QRect now = frames().value(id);
            const std::optional<QPoint> by = grip(id);
            if (!by) {
                fail("a window to drag lies under others");
                return false;
            }
            // each to a place of its own along the bottom, another in each round: KWin remembers where
            // windows were in a setup, and would put one exactly over another
            const QPoint corner(20 + (n * 330) % 1100 + (m_rounds * 45) % 200,
                                640 - (n / 4) * 30 - (m_rounds * 25) % 150);
            // The pointer lets go at the grip's offset from the target corner: a window at (100,
            // 50), gripped at (115, 65) and meant for (20, 640), is dropped at (35, 655).
            if (!m_desk.drag(*by, corner + (*by - now.topLeft()))) {
                fail("a drag did not go through KWin's input");
                return false;
            }
            ++n;
        }
        // replugWithoutProgram() uses up round 0, so the first replug with the program already
        // drags to corners 45 further right and 25 higher.
        ++m_rounds;
        m_run.wait(1000);
        return true;
    }

    bool putBackByHand() {
        for (auto it = m_places.cbegin(); it != m_places.cend(); ++it)
            place(it.key(), it.value().topLeft());
        return m_run.waitUntil([&] { return inPlace(m_places, frames()) == int(m_places.size()); }, 5000);
    }

    std::optional<int> replugWithoutProgram() {
        if (!unplugAndDrag())
            return std::nullopt;
        if (!m_desk.replug(QStringLiteral("Virtual-1")))
            return fail("Virtual-1 could not be plugged back");
        m_run.wait(aloneMs);
        Places awayPlaces;
        // Only the windows of Virtual-1 are counted; those that stayed on Virtual-0 would inflate
        // the figure.
        for (const QString& id : away())
            awayPlaces.insert(id, m_places.value(id));
        const int back = inPlace(awayPlaces, frames());
        if (!putBackByHand())
            return fail("the windows could not be put back by hand");
        return back;
    }

    std::optional<Replug> replug() {
        if (inPlace(m_places, frames()) != int(m_places.size()))
            return fail("the windows were not in their places before the unplug");
        if (!unplugAndDrag())
            return std::nullopt;
        if (!m_desk.replug(QStringLiteral("Virtual-1")))
            return fail("Virtual-1 could not be plugged back");
        const Clock::time_point plugged = Clock::now();
        const int all = int(m_places.size());
        Replug result;
        // Waits for all windows, those of Virtual-0 too. On a timeout result.back keeps its
        // default, and the windows are put back by script, because the next round refuses to start
        // unless each is in its place.
        if (m_run.waitUntil([&] { return inPlace(m_places, frames()) == all; }, notBackMs)) {
            const Clock::time_point backAt = Clock::now();
            result.back = secondsBetween(plugged, backAt);
            if (const std::optional<double> settled = m_run.settledToBack(plugged, backAt))
                result.settledToBack = *settled;
        } else if (!putBackByHand()) {
            return fail("the windows could not be put back by hand");
        }
        m_run.wait(5000);
        return result;
    }

    const Options& m_options;
    KwinFigures m_figures;
    kwin::KwinDesk m_desk;
    std::unique_ptr<CallCount> m_calls;
    std::vector<std::unique_ptr<QProcess>> m_clients;
    Places m_places;
    int m_rounds = 0;
    ProgramRun m_run;
};

} // namespace

QString KwinFigures::line() const {
    // Value %k is read back as words[k] in parse(), so a new field needs a change in both and in
    // the count checked there. Doubles keep six significant digits: 1234.567 becomes 1234.57. The
    // last four are single words without spaces, or the split would shift.
    return QStringLiteral(
               "kwin-figures %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17 %18 %19 %20")
        .arg(windows)
        .arg(programCpuPercent, 0, 'g', 6)
        .arg(wakeupsPerSecond, 0, 'g', 6)
        .arg(kwinAlone, 0, 'g', 6)
        .arg(kwinWithProgram, 0, 'g', 6)
        .arg(callsPerMinute, 0, 'g', 6)
        .arg(programMsPerMove, 0, 'g', 6)
        .arg(kwinMsPerMove, 0, 'g', 6)
        .arg(kwinMsPerMoveAlone, 0, 'g', 6)
        .arg(samples)
        .arg(samplesPerMinute, 0, 'g', 6)
        .arg(gapMin, 0, 'g', 6)
        .arg(gapMedian, 0, 'g', 6)
        .arg(gapMax, 0, 'g', 6)
        .arg(backWithoutProgram)
        .arg(awayWindows)
        .arg(numbers(replugs), numbers(settledToBack), idle.text(), replugged.text());
}

std::optional<KwinFigures> KwinFigures::parse(const QString& text) {
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // The tag and 20 values. The split skips empty parts, so a value written as nothing would
    // leave 20 words and have the line refused.
    if (words.size() != 21 || words[0] != QStringLiteral("kwin-figures"))
        return std::nullopt;
    KwinFigures f;
    f.windows = words[1].toInt();
    f.programCpuPercent = words[2].toDouble();
    f.wakeupsPerSecond = words[3].toDouble();
    f.kwinAlone = words[4].toDouble();
    f.kwinWithProgram = words[5].toDouble();
    f.callsPerMinute = words[6].toDouble();
    f.programMsPerMove = words[7].toDouble();
    f.kwinMsPerMove = words[8].toDouble();
    f.kwinMsPerMoveAlone = words[9].toDouble();
    f.samples = words[10].toInt();
    f.samplesPerMinute = words[11].toDouble();
    f.gapMin = words[12].toDouble();
    f.gapMedian = words[13].toDouble();
    f.gapMax = words[14].toDouble();
    f.backWithoutProgram = words[15].toInt();
    f.awayWindows = words[16].toInt();
    f.replugs = parseNumbers(words[17]);
    f.settledToBack = parseNumbers(words[18]);
    f.idle = Memory::parse(words[19]);
    f.replugged = Memory::parse(words[20]);
    return f;
}

std::optional<KwinFigures> measureOnKwinDesk(const Options& options, int windows) {
    // The KwinRun is a temporary, so its destructor has stopped the program and the desk before
    // the caller gets the figures.
    return KwinRun(options, windows).measure();
}

} // namespace quillamore
