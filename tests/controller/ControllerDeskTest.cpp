#include "ControllerOnDesk.h"

#include "controller/Controller.h"
#include "model/ProfileStore.h"

#include <gtest/gtest.h>

namespace quillamore {

// The whole program minus its views, on the X test desk: real monitors, a real window manager, the real
// worker thread, logind's signals over a private system bus. Automatic mode is on.

namespace {

class ControllerDesk : public testing::Test, public desk::ControllerOnDesk {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openDesk());
        ASSERT_NO_FATAL_FAILURE(startServices());
        ASSERT_TRUE(services->logind.isRegistered());
        ASSERT_NO_FATAL_FAILURE(openNotes());
        ASSERT_NE(home.value(QStringLiteral("Left note")).display,
                  home.value(QStringLiteral("Right note")).display);
        startController();
    }

    void TearDown() override { closeDesk(); }

    // The automatic sample after the launch wait has written the setup's profile.
    bool sampled() {
        return spinUntil(
            [&] {
                const auto profile = controller->profiles().constFind(Display::key(twoMonitors));
                return profile != controller->profiles().cend() && profile->layout.windows.size() >= 2;
            },
            10000);
    }
};

TEST_F(ControllerDesk, WindowsComeBackAfterTheScreenUnlocks) {
    ASSERT_TRUE(sampled());
    services->logind.lock();
    // The windows may move only once the suspension has taken effect. Moved earlier, they could be
    // sampled at their new places, and those would then be what the unlock restores.
    ASSERT_TRUE(spinUntil([&] { return controller->suspended(); }));

    services->moveWindows({{QStringLiteral("Left note"), Rect{600, 400, 420, 320}},
                           {QStringLiteral("Right note"), Rect{40, 40, 480, 330}}});
    services->logind.unlock();
    ASSERT_TRUE(spinUntil([&] { return !controller->suspended(); }));
    EXPECT_TRUE(spinUntil([&] { return atHome(); }, 5000));
}

TEST_F(ControllerDesk, WindowsComeBackWhenTheMonitorReturns) {
    ASSERT_TRUE(sampled());
    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    ASSERT_TRUE(spinUntil([&] { return controller->displays().size() == 1; }));
    EXPECT_TRUE(controller->waiting());

    services->moveWindows({{QStringLiteral("Left note"), Rect{300, 300, 420, 320}},
                           {QStringLiteral("Right note"), Rect{700, 100, 480, 330}}});
    ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY1"), QStringLiteral("1920x1080"),
                           QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    // Compares the whole list, so the monitor must be back with its old place and size, not just
    // be connected.
    ASSERT_TRUE(spinUntil([&] { return controller->displays() == twoMonitors; }, 5000));
    EXPECT_TRUE(spinUntil([&] { return atHome(); }, 8000));

    // the file holds the two-monitor setup with both windows where they belong
    const auto loaded = ProfileStore(storePath()).load();
    // Read through a second store on the same path, so this checks what reached the disk and not
    // the controller's memory. The pointer is null if load() returned something other than
    // profiles.
    const Profiles* profiles = std::get_if<Profiles>(&loaded);
    ASSERT_NE(profiles, nullptr);
    ASSERT_TRUE(profiles->contains(Display::key(twoMonitors)));
    QMap<QString, Rect> saved;
    for (const SavedWindow& window : profiles->value(Display::key(twoMonitors)).layout.windows)
        if (window.app == QStringLiteral("Notes"))
            saved.insert(window.title, window.frame);
    // Must hold before the loop: value() gives a default Rect for a missing title, which would
    // hide that the window was not saved.
    ASSERT_EQ(saved.size(), 2);
    for (auto it = home.cbegin(); it != home.cend(); ++it)
        EXPECT_TRUE(close(saved.value(it.key()), it.value().frame)) << it.key().toStdString();
}

} // namespace

} // namespace quillamore
