#include "Story.h"

#include "desktop/Desktop.h"

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

namespace quillamore::e2e {

std::ostream& operator<<(std::ostream& out, const Result& result) {
    return out << "exit " << result.code << "; stdout: " << result.out.toStdString()
               << "; stderr: " << result.err.toStdString();
}

testing::AssertionResult Program::start(const QStringList& arguments) {
    m_errors.clear();
    m_process.setProcessEnvironment(m_home.environment());
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(desk::ProgramHome::binary(), arguments);
    if (!m_process.waitForStarted(5000))
        return testing::AssertionFailure() << "it did not start: " << m_process.errorString().toStdString();
    return testing::AssertionSuccess();
}

bool Program::runsFor(qint64 ms) {
    const bool ended = m_process.waitForFinished(int(std::max<qint64>(ms, 1)));
    stderrText();
    return !ended;
}

bool Program::runsUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.hasExpired(timeoutMs) || !runsFor(50))
            return false;
    }
    return true;
}

testing::AssertionResult Program::monitors(int timeoutMs) {
    Result status;
    const bool answered = runsUntil(
        [&] {
            status = command({QStringLiteral("status")});
            return status.code == 0 && status.out.contains(QStringLiteral("Status: Monitoring"));
        },
        timeoutMs);
    if (answered)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it never watched the desk: " << status << "; its stderr:\n"
                                       << stderrText();
}

testing::AssertionResult Program::endsWithTerm() {
    if (!isRunning())
        return testing::AssertionFailure() << "it had ended; stderr:\n" << stderrText();
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(20000))
        return testing::AssertionFailure() << "it still ran; stderr:\n" << stderrText();
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        return testing::AssertionFailure() << "it ended badly; stderr:\n" << stderrText();
    return testing::AssertionSuccess();
}

void Program::kill() {
    if (!isRunning())
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

std::string Program::stderrText() {
    m_errors += m_process.readAllStandardError();
    return m_errors.toStdString();
}

Result Program::command(const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(m_home.environment());
    process.start(desk::ProgramHome::binary(), arguments);
    Result result;
    if (!process.waitForStarted(5000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    result.err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return result;
}

Hands::Hands()
    : m_platform(std::make_unique<X11Platform>(m_notifications)) {
    m_mover = std::make_unique<WindowAccess>(m_platform->accessibility(), m_platform->workspace(), m_clock);
}

QList<Display> Hands::displays() {
    return Desktop::displays(m_platform->screens()).value_or(QList<Display>{});
}

QString Hands::setup() {
    return Display::key(displays());
}

WindowAccess::Scan Hands::scan() {
    return m_mover->scan(displays(), {});
}

std::optional<SavedWindow> Hands::live(const QString& app, const QString& title) {
    for (const SavedWindow& window : scan().windows)
        if (window.app == app && window.title == title)
            return window;
    return std::nullopt;
}

std::optional<Rect> Hands::frame(const QString& app, const QString& title) {
    if (const auto window = live(app, title))
        return window->frame;
    return std::nullopt;
}

testing::AssertionResult Hands::move(const QString& app, const QString& title, const Rect& target) {
    const WindowAccess::Scan now = scan();
    bool found = false;
    for (const SavedWindow& window : now.windows)
        if (window.app == app && window.title == title)
            found = m_mover->move(now.handles, window.id, target) || found;
    if (!found)
        return testing::AssertionFailure() << "no window " << title.toStdString() << " to move";
    if (!desk::Desk::waitUntil([&] { return within2(frame(app, title).value_or(Rect{}), target); }))
        return testing::AssertionFailure()
               << "the window manager left " << title.toStdString() << " at " << describe(frame(app, title));
    return testing::AssertionSuccess();
}

bool within2(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 && std::abs(a.width - b.width) <= 2 &&
           std::abs(a.height - b.height) <= 2;
}

std::string describe(const Rect& r) {
    return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) +
           "x" + std::to_string(int(r.height));
}

std::string describe(const std::optional<Rect>& r) {
    return r ? describe(*r) : std::string("gone");
}

} // namespace quillamore::e2e
