#include "Desk.h"

#include "desktop/Desktop.h"
#include "desktop/FocusedWindow.h"
#include "desktop/WindowAccess.h"
#include "platform/SystemClock.h"
#include "platform/x11/X11Platform.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

class WindowAccessDesk : public testing::Test {
protected:
    void SetUp() override {
        desk = desk::Desk::current();
        ASSERT_NE(desk, nullptr);
        ASSERT_TRUE(desk->resetMonitors());
        platform = std::make_unique<X11Platform>(notifications);
        ASSERT_TRUE(platform->isConnected());
        displays = Desktop::displays(platform->screens());
        ASSERT_EQ(displays.size(), 2);
        access = std::make_unique<WindowAccess>(platform->accessibility(), platform->workspace(), clock);
    }

    const Display& display(bool primary) const {
        return *std::find_if(displays.begin(), displays.end(),
                             [&](const Display& d) { return d.primary == primary; });
    }

    desk::Desk* desk = nullptr;
    Notifications notifications;
    std::unique_ptr<X11Platform> platform;
    QList<Display> displays;
    SystemClock clock;
    std::unique_ptr<WindowAccess> access;
};

TEST_F(WindowAccessDesk, ScansTheClientsStandardWindowsWithStableIds) {
    auto client = desk->startClient({"--class", "notes,Notes", "--title", "Shopping", "--role", "main",
                                     "--geometry", "400x300+100+100", "--open", "1", "--type", "dialog",
                                     "--title", "Find", "--open", "1"});
    ASSERT_NE(client, nullptr);

    const WindowAccess::Scan first = access->scan(displays, {});
    QList<SavedWindow> mine;
    for (const SavedWindow& w : first.windows)
        if (w.app == QStringLiteral("Notes"))
            mine.append(w);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].title, QStringLiteral("Shopping"));
    EXPECT_EQ(mine[0].identifier, QStringLiteral("main"));
    EXPECT_EQ(mine[0].display, display(true).id);
    EXPECT_GT(mine[0].frame.width, 0);

    const WindowAccess::Scan second = access->scan(displays, {});
    EXPECT_TRUE(std::any_of(second.windows.begin(), second.windows.end(),
                            [&](const SavedWindow& w) { return w.id == mine[0].id; }));
}

TEST_F(WindowAccessDesk, PlacesTheFocusedWindowOnTheOtherMonitor) {
    auto client = desk->startClient(
        {"--class", "notes,Notes", "--title", "Shopping", "--geometry", "400x300+100+100", "--open", "1"});
    ASSERT_NE(client, nullptr);

    std::optional<FocusedWindow> focused;
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        focused = FocusedWindow::capture(platform->accessibility(), platform->workspace());
        return focused && focused->element.key == qint64(client->windows().front());
    }));

    const Display& target = display(false);
    const RestoreResult moved = access->place(*focused, target, QStringLiteral("Studio"), displays, {});
    EXPECT_EQ(moved.feedback,
              QStringLiteral("Moved ") + focused->appName + QStringLiteral(" window to Studio."));
    ASSERT_EQ(moved.placedIDs.size(), 1);
    const auto after = std::find_if(moved.observed.begin(), moved.observed.end(),
                                    [&](const SavedWindow& w) { return moved.placedIDs.contains(w.id); });
    ASSERT_NE(after, moved.observed.end());
    EXPECT_EQ(after->display, target.id);

    const RestoreResult again = access->place(*focused, target, QStringLiteral("Studio"), displays, {});
    EXPECT_EQ(again.feedback, QStringLiteral("Already on Studio."));
    EXPECT_TRUE(again.originals.isEmpty());

    client->kill();
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        const RestoreResult gone = access->place(*focused, target, QStringLiteral("Studio"), displays, {});
        return gone.feedback == QStringLiteral("The selected window is no longer available to move.");
    }));
}

} // namespace

} // namespace quillamore
