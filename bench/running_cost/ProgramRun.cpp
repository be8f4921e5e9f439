/*
 * Runs the measured program in a home of its own, with its logging turned on, and turns its log
 * lines and process readings into figures. start() comes first: it creates the log that
 * takeSamples(), captures() and settledToBack() read without checking for it. Waiting goes through
 * waitUntil(), which keeps polling that log and processing Qt events, so that each line is stamped
 * close to when it was written. runReplugs() repeats a desk's own replug step and gathers the
 * results.
 */
#include "ProgramRun.h"

#include <QCoreApplication>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace quillamore {

bool ProgramRun::start(const QString& program, const QProcessEnvironment& session) {
    if (!m_home.isValid()) {
        say("no home for the program");
        return false;
    }
    QProcessEnvironment environment = m_home.environment();
    // The session's variables override the home's, and the logging ones inserted below override
    // both.
    environment.insert(session);
    // one line per sample, capture and restore, stamped by the program itself, on stderr even without a
    // terminal
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("quillamore.capture.debug=true;quillamore.restore.debug=true"));
    // The time is in seconds since the program's start, so the gaps between samples need not
    // depend on when this process read the log.
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                       QStringLiteral("%{time process} %{category} %{message}"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));

    // it has run before: the first launch's menu does not open by itself (GNOME has no tray, so there
    // its settings window opens at launch all the same and stays open throughout)
    if (!m_home.markOpenedBefore()) {
        say("the program's settings could not be written");
        return false;
    }

    m_environment = environment;
    m_log = std::make_unique<CaptureLog>(logPath());
    m_program.setProcessEnvironment(environment);
    m_program.setStandardOutputFile(QProcess::nullDevice());
    m_program.setStandardErrorFile(logPath());
    // the program goes with us, should we die
    m_program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_program.start(program, {});
    if (!m_program.waitForStarted(5000)) {
        say("the program did not start: %s", qPrintable(m_program.errorString()));
        return false;
    }
    return true;
}

// Does nothing for a program that never started or has already ended. One stopped by pause()
// cannot act on SIGTERM, so without a SIGCONT it lasts the 10 s and goes by SIGKILL.
void ProgramRun::stop() {
    if (m_program.state() == QProcess::NotRunning)
        return;
    m_program.terminate();
    if (!m_program.waitForFinished(10000)) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

// QProcess notices an exit only while events are processed; without this the state could still say
// Running.
bool ProgramRun::runs() {
    QCoreApplication::processEvents();
    return m_program.state() == QProcess::Running;
}

bool ProgramRun::pause(bool paused) {
    const qint64 pid = m_program.processId();
    // The pid must be above 0, as kill() with 0 would signal this process's whole group.
    return m_program.state() == QProcess::Running && pid > 0 &&
           ::kill(pid_t(pid), paused ? SIGSTOP : SIGCONT) == 0;
}

QString ProgramRun::logPath() const {
    return m_home.filePath(QStringLiteral("stderr.log"));
}

std::optional<CpuTime> ProgramRun::cpu() const {
    if (m_program.state() != QProcess::Running)
        return std::nullopt;
    return cpuTime(pid_t(m_program.processId()));
}

bool ProgramRun::readMemory(Memory& into) const {
    if (m_program.state() != QProcess::Running)
        return false;
    const auto now = memory(pid_t(m_program.processId()));
    if (now)
        into = *now;
    return now.has_value();
}

void ProgramRun::wait(int ms) {
    waitUntil([] { return false; }, ms);
}

// Checks the condition at least once, even with a timeout of 0, and the log is polled before each
// check. It also works before start(), when there is no log yet.
bool ProgramRun::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = BenchClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_log)
            m_log->poll();
        QCoreApplication::processEvents();
        if (condition())
            return true;
        if (BenchClock::now() >= end)
            return false;
        QThread::msleep(pollMs);
    }
}

void ProgramRun::takeSamples(BenchClock::time_point start, BenchClock::time_point end,
                             ProgramFigures& into) const {
    const double seconds = secondsBetween(start, end);
    std::vector<double> stamps;
    for (const CaptureLog::Line& line : m_log->lines())
        if (line.kind == CaptureLog::Kind::sample && line.seen >= start && line.seen <= end)
            stamps.push_back(std::isnan(line.programSeconds) ? secondsBetween(start, line.seen)
                                                             : line.programSeconds);
    into.samples = int(stamps.size());
    into.samplesPerMinute = double(stamps.size()) / seconds * 60.0;
    std::vector<double> gaps;
    // Stamps 10, 15, 20.5 and 25.5 give the gaps 5, 5.5 and 5, so minimum and median are 5 and the
    // maximum 5.5. With an even number of gaps the median is the upper of the middle two. Fewer
    // than two samples leave the gap figures untouched.
    for (size_t i = 1; i < stamps.size(); ++i)
        gaps.push_back(stamps[i] - stamps[i - 1]);
    if (!gaps.empty()) {
        std::sort(gaps.begin(), gaps.end());
        into.gapMin = gaps.front();
        into.gapMedian = gaps[gaps.size() / 2];
        into.gapMax = gaps.back();
    }
}

int ProgramRun::captures(BenchClock::time_point start, BenchClock::time_point end) const {
    int captures = 0;
    for (const CaptureLog::Line& line : m_log->lines())
        if (line.kind == CaptureLog::Kind::capture && line.seen >= start && line.seen <= end)
            ++captures;
    return captures;
}

std::optional<double> ProgramRun::settledToBack(BenchClock::time_point plugged,
                                                BenchClock::time_point backAt) {
    // the restore that put them back is the last one begun before they were; the log is read every round
    // of a wait, so a line is seen within one poll of being written, and once more now for one written
    // during the last scan
    m_log->poll();
    // Later lines replace earlier ones up to backAt; a line after it is taken only when none came
    // before, and is clamped to backAt. With settled lines at 1.0, 2.5 and 4.0 s after plugging
    // and the windows back at 3.2 s, 2.5 is chosen and the result is 0.7 s. A single line at 3.3 s
    // gives 0.
    std::optional<BenchClock::time_point> settled;
    for (const CaptureLog::Line& line : m_log->lines())
        if (line.kind == CaptureLog::Kind::settled && line.seen >= plugged &&
            (line.seen <= backAt || !settled))
            settled = std::min(line.seen, backAt);
    if (!settled)
        return std::nullopt;
    return secondsBetween(*settled, backAt);
}

QByteArrayList ProgramRun::said() {
    if (!m_log)
        return {};
    m_log->poll();
    return m_log->others();
}

ReplugsEnd runReplugs(ProgramRun& run, int rounds, const QString& who,
                      const std::function<std::optional<Replug>()>& replug, ProgramFigures& figures) {
    for (int round = 1; round <= rounds; ++round) {
        const std::optional<Replug> result = replug();
        if (!result)
            return ReplugsEnd::deskFailed;
        if (!run.runs())
            return ReplugsEnd::programEnded;
        if (result->back >= 0)
            say("%s: replug %d: back after %.2f s, %.2f s after the displays settled", qPrintable(who), round,
                result->back, result->settledToBack);
        else
            say("%s: replug %d: not back after %d s", qPrintable(who), round, notBackMs / 1000);
        // Rounds that did not come back are stored too, so both lists have one entry per finished
        // round and match by index.
        figures.replugs.push_back(result->back);
        figures.settledToBack.push_back(result->settledToBack);
    }
    return ReplugsEnd::done;
}

} // namespace quillamore
