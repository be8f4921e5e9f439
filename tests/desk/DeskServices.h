#pragma once

#include "Desk.h"
#include "FakeLogind.h"

#include "desktop/Desktop.h"
#include "desktop/WindowAccess.h"
#include "placement/ApplyLayout.h"
#include "platform/dbus/DBusWatcher.h"
#include "platform/dbus/LogindSession.h"
#include "platform/Services.h"
#include "platform/SettingsDefaults.h"
#include "platform/SystemClock.h"
#include "platform/ThreadWorkerQueue.h"
#include "platform/x11/X11Platform.h"

#include <QMap>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quillamore::desk {

// For tests that must leave the desktop's autostart entries alone.
class NoLoginItem final : public LoginItem {
public:
    Status status() override { return Status::notRegistered; }
    std::optional<QString> registerItem() override { return std::nullopt; }
    std::optional<QString> unregisterItem() override { return std::nullopt; }
};

// The notes of the desk client among `windows`, by title.
inline QMap<QString, SavedWindow> notes(const QList<SavedWindow>& windows) {
    QMap<QString, SavedWindow> found;
    for (const SavedWindow& window : windows)
        if (window.app == QStringLiteral("Notes"))
            found.insert(window.title, window);
    return found;
}

// Two notes of the desk client: "Left note" on the left monitor, "Right note" on the right one.
inline std::unique_ptr<Client> startNotes(Desk& desk) {
    return desk.startClient({"--class", "notes,Notes", "--title", "Left note", "--geometry",
                             "400x300+100+120", "--open", "1", "--title", "Right note", "--geometry",
                             "500x350+1700+200", "--open", "1"});
}

// The platform services wired as the program wires them, on the desk's X server and private buses with
// logind's stand-in answering, and the test's own hands on the windows. Made once the test's environment
// is in place. A controller over them must go first: the worker lets its running job finish when it
// goes, and that job may still be reading windows through the platform.
struct DeskServices {
    explicit DeskServices(const QString& settingsFile)
        : defaults(settingsFile) {}
    DeskServices(const DeskServices&) = delete;
    DeskServices& operator=(const DeskServices&) = delete;

    Services forController(LoginItem& loginItem) {
        return Services{.screens = &platform.screens(),
                        .session = &session,
                        .accessibility = &platform.accessibility(),
                        .workspace = &platform.workspace(),
                        .notifications = &notifications,
                        .loginItem = &loginItem,
                        .defaults = &defaults,
                        .clock = &clock,
                        .worker = &worker};
    }

    std::optional<QList<Display>> displaysNow() { return Desktop::displays(platform.screens()); }

    WindowAccess::Scan scan() { return mover.scan(displaysNow().value_or(QList<Display>{}), {}); }

    QMap<QString, SavedWindow> liveNotes() { return notes(scan().windows); }

    // Moves windows, by title, as another program would, and waits until the window manager did.
    void moveWindows(const QMap<QString, Rect>& targets) {
        const WindowAccess::Scan now = scan();
        for (const SavedWindow& window : now.windows)
            if (targets.contains(window.title))
                mover.move(now.handles, window.id, targets.value(window.title));
        ASSERT_TRUE(spinUntil([&] {
            QMap<QString, Rect> frames;
            for (const SavedWindow& window : scan().windows)
                frames.insert(window.title, window.frame);
            for (auto it = targets.cbegin(); it != targets.cend(); ++it)
                if (!frames.contains(it.key()) || !close(frames.value(it.key()), it.value()))
                    return false;
            return true;
        })) << "the window manager did not move the windows";
    }

    FakeLogind logind;
    Notifications notifications;
    X11Platform platform{notifications};
    LogindSession session;
    DBusWatcher watcher{notifications};
    SettingsDefaults defaults;
    SystemClock clock;
    ThreadWorkerQueue worker;
    // the test's own, on a connection of its own
    WindowAccess mover{platform.accessibility(), platform.workspace(), clock};
};

} // namespace quillamore::desk
