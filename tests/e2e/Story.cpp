/*
 * Runs the program under test as a child process, moves windows on a shared X11 desk as a user
 * would, and reads back what became of them. A story starts by resetting the desk's monitors and
 * connecting its hands; the test then starts the long-lived program and questions it through
 * short-lived command processes that share its home. Waits poll, gathering the program's stderr
 * between tries, and give up when it ends during the wait. The last part finds the program's
 * windows over a separate X connection and sends keys and clicks through xdotool. Tear-down stops
 * the program first and leaves a running desk for the next story.
 */
#include "Story.h"

#include "desktop/Desktop.h"
#include "model/ProfileStore.h"
#include "platform/x11/X11Windows.h"

#include <QElapsedTimer>
#include <QFile>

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
    return start(m_home.environment(), arguments);
}

testing::AssertionResult Program::start(const QProcessEnvironment& environment,
                                        const QStringList& arguments) {
    // The log covers one run: lines kept from an earlier start would satisfy a wait that counts
    // lines of this one.
    m_errors.clear();
    m_process.setProcessEnvironment(environment);
    // Runs in the child between fork and exec, where little more than plain system calls is
    // allowed. The kernel then kills the program when the thread that started it ends, so a
    // crashed test leaves none running.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(desk::ProgramHome::binary(), arguments);
    if (!m_process.waitForStarted(5000))
        return testing::AssertionFailure() << "it did not start: " << m_process.errorString().toStdString();
    return testing::AssertionSuccess();
}

bool Program::runsFor(qint64 ms) {
    // At least 1 ms is passed on, because a negative timeout makes waitForFinished wait without
    // limit.
    const bool ended = m_process.waitForFinished(int(std::max<qint64>(ms, 1)));
    stderrText();
    return !ended;
}

// The condition is tried before the first wait, so one that already holds succeeds at once. The
// time limit is checked only between tries: a slow condition, such as one that runs a command, can
// overrun it.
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
            // The last answer is kept outside the lambda so that a failure can show it.
            status = command({QStringLiteral("status")});
            return status.code == 0 && status.out.contains(QStringLiteral("Status: Monitoring"));
        },
        timeoutMs);
    if (answered)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it never watched the desk: " << status << "; its stderr:\n"
                                       << stderrText();
}

testing::AssertionResult Program::send(int signal) {
    // Must come before the signal: processId() is 0 when nothing runs, and kill() with pid 0 would
    // signal the test's own process group.
    if (!isRunning())
        return testing::AssertionFailure() << "it had ended; stderr:\n" << stderrText();
    if (::kill(pid_t(m_process.processId()), signal) != 0)
        return testing::AssertionFailure() << "the signal could not be sent";
    return testing::AssertionSuccess();
}

testing::AssertionResult Program::exitedWith(int code, int timeoutMs) {
    if (isRunning() && !m_process.waitForFinished(timeoutMs)) {
        // A program that outlasts the wait is ended here, so it cannot disturb what the test does
        // next.
        kill();
        return testing::AssertionFailure() << "it still ran; stderr:\n" << stderrText();
    }
    // Checked before the code, since an exit code means something only after a normal exit.
    if (m_process.exitStatus() != QProcess::NormalExit)
        return testing::AssertionFailure() << "a signal ended it; stderr:\n" << stderrText();
    if (m_process.exitCode() != code)
        return testing::AssertionFailure() << "it exited with " << m_process.exitCode() << "; stderr:\n"
                                           << stderrText();
    return testing::AssertionSuccess();
}

// Death by the default action of SIGTERM counts as a failure: the program has to catch the signal
// and exit with 0 by itself.
testing::AssertionResult Program::endsWithTerm() {
    if (const testing::AssertionResult sent = send(SIGTERM); !sent)
        return sent;
    return exitedWith(0);
}

void Program::kill() {
    if (!isRunning())
        return;
    m_process.kill();
    // Waits until the process is reaped, so that the same QProcess can be started again.
    m_process.waitForFinished(5000);
}

std::string Program::stderrText() {
    // Each read returns only the bytes that came since the last one; appending them keeps the
    // whole log for counting and for failure messages.
    m_errors += m_process.readAllStandardError();
    return m_errors.toStdString();
}

Result Program::command(const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(m_home.environment());
    process.start(desk::ProgramHome::binary(), arguments);
    Result result;
    // A command that cannot start or runs longer than 60 s yields a Result without any output.
    if (!process.waitForStarted(5000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    // -1 marks death by a signal; no real exit code can be mistaken for it, as those run from 0 to
    // 255.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    result.err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return result;
}

void Story::SetUp() {
    desk = desk::Desk::current();
    ASSERT_NE(desk, nullptr);
    ASSERT_TRUE(desk->isRunning());
    ASSERT_TRUE(desk->resetMonitors());
    ASSERT_TRUE(home.isValid());
    hands = std::make_unique<Hands>();
    ASSERT_TRUE(hands->isConnected());
}

void Story::TearDown() {
    // The program goes before the windows and monitors do, so it cannot react to their changes
    // during the clean-up.
    program.kill();
    client.reset();
    hands.reset();
    // gtest calls TearDown even when SetUp stopped at its first assertion, so there may be no desk
    // here.
    if (!desk)
        return;
    if (!desk->isRunning()) {
        ASSERT_TRUE(desk->start()) << desk->error().toStdString();
    } else {
        EXPECT_TRUE(desk->resetMonitors());
    }
}

void Story::openNotes() {
    client = desk->startClient({"--class", "notes,Notes", "--title", "Left note", "--geometry",
                                "400x300+100+120", "--open", "1", "--title", "Right note", "--geometry",
                                "500x350+1700+200", "--open", "1"});
    // A fatal failure returns only from this helper; callers need ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    ASSERT_NE(client, nullptr);
}

// Reads the file on disk rather than asking the program. A missing file, an undecodable one and an
// unknown setup all give an empty list, just as a setup without windows does.
QList<SavedWindow> Story::savedWindows(const QString& setup) const {
    QFile file(home.filePath(QStringLiteral(".local/share/Quillamore/profiles.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto decoded = ProfileStore::decode(file.readAll());
    const Profiles* profiles = std::get_if<Profiles>(&decoded);
    if (!profiles || !profiles->contains(setup))
        return {};
    return profiles->value(setup).layout.windows;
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

// Scans afresh on each call, so the answer is the current one; of several windows with the same
// app and title the first wins.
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
    // The window manager applies a move in its own time, so the frame is read again until it fits
    // the target.
    if (!desk::Desk::waitUntil([&] { return within2(frame(app, title).value_or(Rect{}), target); }))
        return testing::AssertionFailure()
               << "the window manager left " << title.toStdString() << " at " << describe(frame(app, title));
    return testing::AssertionSuccess();
}

namespace {

// Every window of the tree under the root, parents before children.
std::vector<xcb_window_t> allWindows(x11::Connection& c, x11::Deadline deadline) {
    // Goes breadth first, sending the queries for a whole level before taking the first reply,
    // which saves a round trip per window. With three children under the root, the first pass asks
    // about index 0 and the list grows to four; the second asks about 1 to 3.
    std::vector<xcb_window_t> windows{c.root()};
    for (size_t next = 0; next < windows.size();) {
        const size_t end = windows.size();
        std::vector<x11::Pending> trees;
        for (size_t i = next; i < end; ++i)
            trees.push_back(c.pending(xcb_query_tree(c.raw(), windows[i])));
        next = end;
        for (x11::Pending& tree : trees) {
            auto reply = tree.take<xcb_query_tree_reply_t>(deadline);
            // A window may close between being listed and being asked about; it stays in the list,
            // without children.
            if (!reply)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(reply.get());
            windows.insert(windows.end(), children, children + xcb_query_tree_children_length(reply.get()));
        }
    }
    return windows;
}

} // namespace

std::vector<ShownWindow> shownWindows() {
    x11::Connection c(desk::Desk::current()->display());
    // One deadline covers the tree, the attributes and the details together.
    const auto deadline = x11::deadlineAfter(2);
    const std::vector<xcb_window_t> windows = allWindows(c, deadline);
    std::vector<x11::Pending> attributes;
    for (xcb_window_t w : windows)
        attributes.push_back(c.pending(xcb_get_window_attributes(c.raw(), w)));
    std::vector<x11::WindowInfo> infos;
    for (size_t i = 0; i < windows.size(); ++i) {
        auto reply = attributes[i].take<xcb_get_window_attributes_reply_t>(deadline);
        // Viewable means that the window and all its ancestors are mapped, so a child of a hidden
        // window is left out.
        if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE)
            infos.push_back(x11::WindowInfo::of(windows[i]));
    }
    // Pointers are taken only once the list is complete, because a growing vector moves its
    // elements.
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

std::optional<ShownWindow> shownWindow(const QString& title) {
    for (const ShownWindow& window : shownWindows())
        if (window.title == title)
            return window;
    return std::nullopt;
}

std::optional<ShownWindow> menu() {
    return shownWindow(QStringLiteral("Quillamore menu"));
}

std::optional<ShownWindow> settingsWindow() {
    return shownWindow(QStringLiteral("Quillamore Settings"));
}

std::optional<ShownWindow> notice() {
    // The title alone does not settle it: windows of that title up to 200 pixels wide are passed
    // over.
    for (const ShownWindow& window : shownWindows())
        if (window.title == QStringLiteral("Quillamore") && window.rect.width() > 200)
            return window;
    return std::nullopt;
}

bool hasKeyboard(const std::optional<ShownWindow>& window) {
    // Without a window xdotool is not run, and a failed query gives an empty optional, which
    // equals no id.
    return window && activeWindow() == window->id;
}

std::optional<quint32> activeWindow() {
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const quint32 id = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toUInt(&ok);
    return ok ? std::optional<quint32>(id) : std::nullopt;
}

bool xdotool(const QStringList& arguments) {
    return desk::Desk::current()->run(QStringList{QStringLiteral("xdotool")} + arguments) == 0;
}

bool press(const QString& keys) {
    return xdotool({QStringLiteral("key"), keys});
}

bool typeText(const QString& text) {
    // The -- ends the options, so text that begins with a dash is typed and not parsed.
    return xdotool({QStringLiteral("type"), QStringLiteral("--"), text});
}

bool clickAt(const QPoint& point) {
    // One xdotool call does both steps in order, so the pointer has been sent to the point before
    // button 1 is clicked.
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Each of the four numbers may differ by up to 2 on its own: x of 100 against 102 passes, against
// 103 it fails.
bool within2(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 && std::abs(a.width - b.width) <= 2 &&
           std::abs(a.height - b.height) <= 2;
}

std::string describe(const Rect& r) {
    // Fractions are cut off, so 101.9 prints as 101 although within2 compares the full value.
    return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) +
           "x" + std::to_string(int(r.height));
}

std::string describe(const std::optional<Rect>& r) {
    return r ? describe(*r) : std::string("gone");
}

} // namespace quillamore::e2e
