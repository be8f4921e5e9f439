/*
 * Runs the real binary as a child process and turns what it does into gtest results. The waiting
 * methods that take a condition poll it through runsUntil, which lets the child run in short
 * slices between checks and gathers its stderr in m_errors, so that failure messages can quote it.
 * Questions about its state go through command, which runs the same binary a second time on the
 * same home and reads what that prints. shownWindows needs no child process: it asks the X server
 * directly which windows are on screen.
 */
#include "Program.h"

#include "platform/x11/X11Windows.h"

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>

namespace quillamore::e2e {

std::ostream& operator<<(std::ostream& out, const Result& result) {
    return out << "exit " << result.code << "; stdout: " << result.out.toStdString()
               << "; stderr: " << result.err.toStdString();
}

testing::AssertionResult Program::start(const QStringList& arguments) {
    return start(m_home.environment(), arguments);
}

testing::AssertionResult Program::start(const QProcessEnvironment& environment,
                                        const QStringList& arguments) {
    // A test may start the program several times; stderrText() then covers the latest run alone.
    m_errors.clear();
    m_process.setProcessEnvironment(environment);
    // Runs in the child between fork and exec, so only async-signal-safe calls belong here. The
    // setting survives the exec: the kernel kills the program when the thread that started it
    // dies.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(desk::ProgramHome::binary(), arguments);
    if (!m_process.waitForStarted(5000))
        return testing::AssertionFailure() << "it did not start: " << m_process.errorString().toStdString();
    return testing::AssertionSuccess();
}

bool Program::runsFor(qint64 ms) {
    // Callers pass what is left of a period, which may be used up: 5000 - 6200 gives -1200, raised
    // to 1 here. A wait of -1 would have no time limit.
    const bool ended = m_process.waitForFinished(int(std::max<qint64>(ms, 1)));
    stderrText();
    return !ended;
}

bool Program::runsUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    // The condition comes before the clock, so one that already holds costs no wait, and one that
    // comes true in the last slice still counts. A slow condition can overrun the timeout, as it
    // is never interrupted.
    while (!condition()) {
        if (waited.hasExpired(timeoutMs) || !runsFor(50))
            return false;
    }
    return true;
}

testing::AssertionResult Program::monitors(int timeoutMs) {
    Result status;
    // Each poll overwrites the captured result, so the failure message shows the last answer.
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

QString Program::status() const {
    return command({QStringLiteral("status")}).out;
}

testing::AssertionResult Program::says(const QString& state, int timeoutMs) {
    QString said;
    if (runsUntil(
            [&] {
                said = status();
                return said.contains(state);
            },
            timeoutMs))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "its status stayed " << said.toStdString() << "; its stderr:\n"
                                       << stderrText();
}

testing::AssertionResult Program::noticed(const QString& before, const QString& state) {
    QString said;
    const bool seen = runsUntil(
        [&] {
            said = status();
            // Both tests read the same answer, so an old state cannot pair with a new setup. A
            // failed command gives empty text, which also differs from `before`; the state test
            // turns it down.
            return said.section(u'\n', 0, 0) != before && said.contains(state);
        },
        15000);
    if (seen)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "its status stayed " << said.toStdString() << "; its stderr:\n"
                                       << stderrText();
}

testing::AssertionResult Program::comesTo(const std::function<testing::AssertionResult()>& check,
                                          int timeoutMs) {
    if (runsUntil([&] { return bool(check()); }, timeoutMs))
        return testing::AssertionSuccess();
    // The check runs once more for its message, so the text describes the moment after the
    // timeout, not the last poll.
    return testing::AssertionFailure()
           << check().message() << "; status: " << status().toStdString() << "; its stderr:\n"
           << stderrText();
}

testing::AssertionResult Program::send(int signal) {
    // Without a running process the id is 0, and kill(0, ...) would signal the test's own process
    // group.
    if (!isRunning())
        return testing::AssertionFailure() << "it had ended; stderr:\n" << stderrText();
    if (::kill(pid_t(m_process.processId()), signal) != 0)
        return testing::AssertionFailure() << "the signal could not be sent";
    return testing::AssertionSuccess();
}

testing::AssertionResult Program::exitedWith(int code, int timeoutMs) {
    // waitForFinished also returns false for a process that has already finished, which would read
    // as a timeout, hence isRunning first.
    if (isRunning() && !m_process.waitForFinished(timeoutMs)) {
        kill();
        return testing::AssertionFailure() << "it still ran; stderr:\n" << stderrText();
    }
    // Comes before the exit code, which means nothing after a crash.
    if (m_process.exitStatus() != QProcess::NormalExit)
        return testing::AssertionFailure() << "a signal ended it; stderr:\n" << stderrText();
    if (m_process.exitCode() != code)
        return testing::AssertionFailure() << "it exited with " << m_process.exitCode() << "; stderr:\n"
                                           << stderrText();
    return testing::AssertionSuccess();
}

testing::AssertionResult Program::endsWithTerm() {
    if (const testing::AssertionResult sent = send(SIGTERM); !sent)
        return sent;
    return exitedWith(0);
}

void Program::kill() {
    if (!isRunning())
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

std::string Program::stderrText() {
    // Reading takes the bytes out of QProcess, so they are appended here and repeated calls still
    // return the whole text.
    m_errors += m_process.readAllStandardError();
    return m_errors.toStdString();
}

Result Program::command(const QStringList& arguments) const {
    QProcess process;
    // The home's own environment, even when start was given another one.
    process.setProcessEnvironment(m_home.environment());
    process.start(desk::ProgramHome::binary(), arguments);
    Result result;
    // On failure the result keeps code -1 and empty texts. The limits add up to 65 seconds before
    // the kill.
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

namespace {

// Every window of the tree under the root, parents before children.
std::vector<xcb_window_t> allWindows(x11::Connection& c, x11::Deadline deadline) {
    std::vector<xcb_window_t> windows{c.root()};
    for (size_t next = 0; next < windows.size();) {
        // Fixed before the replies append children, so each round covers one level: a root with
        // three children is queried as index 0, then as 1 to 3. A level's requests all go out
        // before its first reply is read, which saves a round trip per window.
        const size_t end = windows.size();
        std::vector<x11::Pending> trees;
        for (size_t i = next; i < end; ++i)
            trees.push_back(c.pending(xcb_query_tree(c.raw(), windows[i])));
        next = end;
        for (x11::Pending& tree : trees) {
            auto reply = tree.take<xcb_query_tree_reply_t>(deadline);
            // No reply, as for a window destroyed meanwhile: it stays listed, but its children are
            // not followed.
            if (!reply)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(reply.get());
            windows.insert(windows.end(), children, children + xcb_query_tree_children_length(reply.get()));
        }
    }
    return windows;
}

} // namespace

std::vector<ShownWindow> shownWindows(const QByteArray& display) {
    x11::Connection c(display);
    const auto deadline = x11::deadlineAfter(2);
    const std::vector<xcb_window_t> windows = allWindows(c, deadline);
    std::vector<x11::Pending> attributes;
    for (xcb_window_t w : windows)
        attributes.push_back(c.pending(xcb_get_window_attributes(c.raw(), w)));
    std::vector<x11::WindowInfo> infos;
    for (size_t i = 0; i < windows.size(); ++i) {
        auto reply = attributes[i].take<xcb_get_window_attributes_reply_t>(deadline);
        // Viewable means that the window and all its ancestors are mapped.
        if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE)
            infos.push_back(x11::WindowInfo::of(windows[i]));
    }
    // Taken only once infos is complete, since a growing vector would move its elements and leave
    // the pointers dangling.
    std::vector<x11::WindowInfo*> pointers;
    for (x11::WindowInfo& info : infos)
        pointers.push_back(&info);
    x11::fetchWindows(c, pointers, x11::identity | x11::text | x11::geometry, deadline);
    std::vector<ShownWindow> shown;
    for (const x11::WindowInfo& info : infos) {
        if (info.gone || info.className != "Quillamore" || !info.geometryOk)
            continue;
        shown.push_back({info.window, info.title.value_or(QString()),
                         QRect(info.rootX, info.rootY, info.width, info.height)});
    }
    return shown;
}

} // namespace quillamore::e2e
