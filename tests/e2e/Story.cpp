/*
 * Drives a desktop end to end from a test: it sets up and clears the stage around each story,
 * reads window positions back, and sends keys and clicks. Hands goes through the platform layer
 * for scans and moves, while the free functions run xdotool or list the windows on the current
 * desk's display. Nothing about windows is cached, so each query looks at the screen afresh. SetUp
 * has to succeed first, because the later helpers use the desk and hands without checking them.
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

void Story::SetUp() {
    desk = desk::Desk::current();
    ASSERT_NE(desk, nullptr);
    ASSERT_TRUE(desk->isRunning());
    ASSERT_TRUE(desk->resetMonitors());
    ASSERT_TRUE(home.isValid());
    hands = std::make_unique<Hands>();
    ASSERT_TRUE(hands->isConnected());
}

// GoogleTest calls this even after a fatal failure in SetUp, so the desk may still be null here.
// The program, client and hands go first, since a restarted desk would leave them holding
// connections to the old one.
void Story::TearDown() {
    program.kill();
    client.reset();
    hands.reset();
    if (!desk)
        return;
    if (!desk->isRunning()) {
        ASSERT_TRUE(desk->start()) << desk->error().toStdString();
    } else {
        EXPECT_TRUE(desk->resetMonitors());
    }
}

void Story::openNotes() {
    // The frames lie far apart: the left note spans x 100 to 500, the right one 1700 to 2200.
    client = desk->startClient({"--class", "notes,Notes", "--title", "Left note", "--geometry",
                                "400x300+100+120", "--open", "1", "--title", "Right note", "--geometry",
                                "500x350+1700+200", "--open", "1"});
    ASSERT_NE(client, nullptr);
}

QList<SavedWindow> Story::savedWindows(const QString& setup) const {
    QFile file(home.filePath(QStringLiteral(".local/share/Quillamore/profiles.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto decoded = ProfileStore::decode(file.readAll());
    // Null when decoding gave something other than profiles, which then counts as no saved
    // windows.
    const Profiles* profiles = std::get_if<Profiles>(&decoded);
    if (!profiles || !profiles->contains(setup))
        return {};
    return profiles->value(setup).layout.windows;
}

Hands::Hands()
    : m_platform(std::make_unique<X11Platform>(m_notifications)) {
    // Built after m_platform because it takes that object's accessibility and workspace; being
    // declared last, it is also destroyed first.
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
    // The loop keeps the whole temporary scan alive, and the first match wins.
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
    // The ids and handles come from the same scan. The move stands left of the || so that it runs
    // for each matching window, even after one has succeeded.
    for (const SavedWindow& window : now.windows)
        if (window.app == app && window.title == title)
            found = m_mover->move(now.handles, window.id, target) || found;
    if (!found)
        return testing::AssertionFailure() << "no window " << title.toStdString() << " to move";
    // A successful request is not enough, so the frame is scanned again until it is within two
    // pixels of the target or the wait gives up.
    if (!desk::Desk::waitUntil([&] { return within2(frame(app, title).value_or(Rect{}), target); }))
        return testing::AssertionFailure()
               << "the window manager left " << title.toStdString() << " at " << describe(frame(app, title));
    return testing::AssertionSuccess();
}

std::vector<ShownWindow> shownWindows() {
    return shownWindows(desk::Desk::current()->display());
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
    // The title alone is not enough, so the width decides: a window exactly 200 wide is passed
    // over.
    for (const ShownWindow& window : shownWindows())
        if (window.title == QStringLiteral("Quillamore") && window.rect.width() > 200)
            return window;
    return std::nullopt;
}

bool hasKeyboard(const std::optional<ShownWindow>& window) {
    // A missing window ends the test before xdotool runs, and an empty active window never equals
    // an id.
    return window && activeWindow() == window->id;
}

std::optional<quint32> activeWindow() {
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    // A timeout after five seconds, a crash and a nonzero exit all give no window.
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    // The output is decimal text ending in a newline, so "4194311\n" becomes 4194311; anything
    // unparsable clears ok.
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
    // The "--" ends the options, so text starting with a dash is typed and not parsed.
    return xdotool({QStringLiteral("type"), QStringLiteral("--"), text});
}

bool clickAt(const QPoint& point) {
    // Moving and clicking in one xdotool run keeps them in order; button 1 is the left one.
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

bool within2(const Rect& a, const Rect& b) {
    // Each value is compared by itself: x 100 against 102 passes, 103 fails.
    return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 && std::abs(a.width - b.width) <= 2 &&
           std::abs(a.height - b.height) <= 2;
}

std::string describe(const Rect& r) {
    // Fractions are cut off, so x 100.7 prints as 100.
    return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) +
           "x" + std::to_string(int(r.height));
}

std::string describe(const std::optional<Rect>& r) {
    return r ? describe(*r) : std::string("gone");
}

} // namespace quillamore::e2e
