#include "Desk.h"
#include "FakeLogind.h"

#include "controller/Controller.h"
#include "desktop/Desktop.h"
#include "desktop/WindowAccess.h"
#include "model/ProfileStore.h"
#include "placement/ApplyLayout.h"
#include "platform/dbus/DBusWatcher.h"
#include "platform/dbus/LogindSession.h"
#include "platform/SettingsDefaults.h"
#include "platform/SystemClock.h"
#include "platform/ThreadWorkerQueue.h"
#include "platform/x11/X11Platform.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillamore {

// The whole program minus its views, on the X test desk: real monitors, a real window manager, the real
// worker thread, logind's signals over a private system bus. Automatic mode is on.

namespace {

class NoLoginItem final : public LoginItem {
public:
    Status status() override { return Status::notRegistered; }
    std::optional<QString> registerItem() override { return std::nullopt; }
    std::optional<QString> unregisterItem() override { return std::nullopt; }
};

class ControllerDesk : public testing::Test {
protected:
    void SetUp() override {
        desk = desk::Desk::current();
        ASSERT_NE(desk, nullptr);
        ASSERT_TRUE(desk->resetMonitors());
        ASSERT_TRUE(logind.isRegistered());

        platform = std::make_unique<X11Platform>(notifications);
        ASSERT_TRUE(platform->isConnected());
        session = std::make_unique<LogindSession>();
        watcher = std::make_unique<DBusWatcher>(notifications);
        defaults = std::make_unique<SettingsDefaults>(dir.filePath(QStringLiteral("Quillamore.conf")));
        // the test's own hands on the windows, on a connection of its own
        mover = std::make_unique<WindowAccess>(platform->accessibility(), platform->workspace(), clock);

        client = desk->startClient({"--class", "notes,Notes", "--title", "Left note", "--geometry",
                                    "400x300+100+120", "--open", "1", "--title", "Right note", "--geometry",
                                    "500x350+1700+200", "--open", "1"});
        ASSERT_NE(client, nullptr);
        twoMonitors = Desktop::displays(platform->screens()).value_or(QList<Display>{});
        ASSERT_EQ(twoMonitors.size(), 2);
        home = frames();
        ASSERT_EQ(home.size(), 2);
        ASSERT_NE(home.value(QStringLiteral("Left note")).display,
                  home.value(QStringLiteral("Right note")).display);

        Services services;
        services.screens = &platform->screens();
        services.session = session.get();
        services.accessibility = &platform->accessibility();
        services.workspace = &platform->workspace();
        services.notifications = &notifications;
        services.loginItem = &loginItem;
        services.defaults = defaults.get();
        services.clock = &clock;
        services.worker = &worker;
        controller = std::make_unique<Controller>(services, ProfileStore(storePath()));
        controller->start();
    }

    void TearDown() override {
        if (controller)
            controller->stop();
        controller.reset();
        if (desk)
            desk->resetMonitors();
    }

    QString storePath() const { return dir.filePath(QStringLiteral("Quillamore/profiles.json")); }

    // Our client's windows by title, as a scan sees them now.
    QMap<QString, SavedWindow> frames() {
        QMap<QString, SavedWindow> found;
        const WindowAccess::Scan scan =
            mover->scan(Desktop::displays(platform->screens()).value_or(QList<Display>{}), {});
        for (const SavedWindow& window : scan.windows)
            if (window.app == QStringLiteral("Notes"))
                found.insert(window.title, window);
        return found;
    }

    void move(const QMap<QString, Rect>& targets) {
        const WindowAccess::Scan scan =
            mover->scan(Desktop::displays(platform->screens()).value_or(QList<Display>{}), {});
        for (const SavedWindow& window : scan.windows)
            if (window.app == QStringLiteral("Notes") && targets.contains(window.title))
                mover->move(scan.handles, window.id, targets.value(window.title));
        ASSERT_TRUE(spinUntil([&] {
            const QMap<QString, SavedWindow> now = frames();
            for (auto it = targets.cbegin(); it != targets.cend(); ++it)
                if (!now.contains(it.key()) || !close(now.value(it.key()).frame, it.value()))
                    return false;
            return true;
        })) << "the window manager did not move the windows";
    }

    bool atHome() {
        const QMap<QString, SavedWindow> now = frames();
        for (auto it = home.cbegin(); it != home.cend(); ++it)
            if (!now.contains(it.key()) || !close(now.value(it.key()).frame, it.value().frame))
                return false;
        return true;
    }

    // The automatic sample after the launch wait has written the setup's profile.
    bool sampled() {
        return spinUntil(
            [&] {
                const auto profile = controller->profiles().constFind(Display::key(twoMonitors));
                return profile != controller->profiles().cend() && profile->layout.windows.size() >= 2;
            },
            10000);
    }

    desk::Desk* desk = nullptr;
    QTemporaryDir dir;
    FakeLogind logind;
    Notifications notifications;
    std::unique_ptr<X11Platform> platform;
    std::unique_ptr<LogindSession> session;
    std::unique_ptr<DBusWatcher> watcher;
    std::unique_ptr<SettingsDefaults> defaults;
    NoLoginItem loginItem;
    SystemClock clock;
    ThreadWorkerQueue worker;
    std::unique_ptr<WindowAccess> mover;
    std::unique_ptr<desk::Client> client;
    QList<Display> twoMonitors;
    QMap<QString, SavedWindow> home;
    std::unique_ptr<Controller> controller;
};

TEST_F(ControllerDesk, WindowsComeBackAfterTheScreenUnlocks) {
    ASSERT_TRUE(sampled());
    logind.lock();
    ASSERT_TRUE(spinUntil([&] { return controller->suspended(); }));

    move({{QStringLiteral("Left note"), Rect{600, 400, 420, 320}},
          {QStringLiteral("Right note"), Rect{40, 40, 480, 330}}});
    logind.unlock();
    ASSERT_TRUE(spinUntil([&] { return !controller->suspended(); }));
    EXPECT_TRUE(spinUntil([&] { return atHome(); }, 5000));
}

TEST_F(ControllerDesk, WindowsComeBackWhenTheMonitorReturns) {
    ASSERT_TRUE(sampled());
    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    ASSERT_TRUE(spinUntil([&] { return controller->displays().size() == 1; }));
    EXPECT_TRUE(controller->waiting());

    move({{QStringLiteral("Left note"), Rect{300, 300, 420, 320}},
          {QStringLiteral("Right note"), Rect{700, 100, 480, 330}}});
    ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY1"), QStringLiteral("1920x1080"),
                           QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    ASSERT_TRUE(spinUntil([&] { return controller->displays() == twoMonitors; }, 5000));
    EXPECT_TRUE(spinUntil([&] { return atHome(); }, 8000));

    // the file holds the two-monitor setup with both windows where they belong
    const auto loaded = ProfileStore(storePath()).load();
    const Profiles* profiles = std::get_if<Profiles>(&loaded);
    ASSERT_NE(profiles, nullptr);
    ASSERT_TRUE(profiles->contains(Display::key(twoMonitors)));
    QMap<QString, Rect> saved;
    for (const SavedWindow& window : profiles->value(Display::key(twoMonitors)).layout.windows)
        if (window.app == QStringLiteral("Notes"))
            saved.insert(window.title, window.frame);
    ASSERT_EQ(saved.size(), 2);
    for (auto it = home.cbegin(); it != home.cend(); ++it)
        EXPECT_TRUE(close(saved.value(it.key()), it.value().frame)) << it.key().toStdString();
}

} // namespace

} // namespace quillamore
