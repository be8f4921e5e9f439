#pragma once

// A controller on fake platform services: two monitors side by side, a few application windows, a clock
// that moves only when told and a worker queue drained by hand.

#include "controller/Controller.h"
#include "desktop/Desktop.h"
#include "model/ProfileStore.h"
#include "platform/Notifications.h"
#include "platform/ThreadWorkerQueue.h"
#include "support/FakeAccessibility.h"
#include "support/FakeDefaults.h"
#include "support/FakeScreens.h"
#include "support/FakeSession.h"
#include "support/FakeWorkspace.h"
#include "support/ManualWorkerQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quillamore {

namespace rig {

// A clock moved by the test; a pause advances it and may run a hook, which is how a test acts "during" the
// worker's pause without any real waiting.
class HookClock final : public Clock {
public:
    Date now() const override {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void sleep(double seconds) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(m_mutex);
            m_now = m_now.adding(seconds);
            m_slept += seconds;
            hook = std::exchange(m_onSleep, {});
        }
        if (hook)
            hook();
    }
    void advance(double seconds) {
        std::lock_guard lock(m_mutex);
        m_now = m_now.adding(seconds);
    }
    // Runs once, at the next pause.
    void onNextSleep(std::function<void()> hook) {
        std::lock_guard lock(m_mutex);
        m_onSleep = std::move(hook);
    }
    double slept() const {
        std::lock_guard lock(m_mutex);
        return m_slept;
    }

private:
    mutable std::mutex m_mutex;
    Date m_now{725760000.0};
    double m_slept = 0;
    std::function<void()> m_onSleep;
};

class FakeLoginItem final : public LoginItem {
public:
    Status status() override { return m_status; }
    std::optional<QString> registerItem() override {
        if (m_failure)
            return m_failure;
        m_status = Status::enabled;
        return std::nullopt;
    }
    std::optional<QString> unregisterItem() override {
        if (m_failure)
            return m_failure;
        m_status = Status::notRegistered;
        return std::nullopt;
    }
    void failWith(std::optional<QString> reason) { m_failure = std::move(reason); }

private:
    Status m_status = Status::notRegistered;
    std::optional<QString> m_failure;
};

inline const QString leftId = QStringLiteral("A0000000-0000-5000-8000-00000000000A");
inline const QString rightId = QStringLiteral("B0000000-0000-5000-8000-00000000000B");
inline const QString thirdId = QStringLiteral("C0000000-0000-5000-8000-00000000000C");

constexpr qint32 editorPid = 301;
constexpr qint32 termPid = 302;
constexpr qint32 mailPid = 303;

enum class Worker { manual, thread };

class Rig {
public:
    explicit Rig(Worker kind = Worker::manual) {
        if (kind == Worker::thread)
            threaded = std::make_unique<ThreadWorkerQueue>();
        storePath = dir.filePath(QStringLiteral("Quillamore/profiles.json"));
        session.setState(false, true);
        plugBoth();
    }
    ~Rig() {
        controller.reset();
        threaded.reset();
    }

    Services services() {
        Services s;
        s.screens = &screens;
        s.session = &session;
        s.accessibility = &accessibility;
        s.workspace = &workspace;
        s.notifications = &notifications;
        s.loginItem = &loginItem;
        s.defaults = &defaults;
        s.clock = &clock;
        s.worker = threaded ? static_cast<WorkerQueue*>(threaded.get()) : &worker;
        return s;
    }

    Controller& make() {
        controller = std::make_unique<Controller>(services(), ProfileStore(storePath));
        return *controller;
    }
    Controller& started() {
        make();
        controller->start();
        settle();
        return *controller;
    }
    Controller& c() { return *controller; }

    // --- displays (screen space: y up from the primary's bottom; both 1080 high, so top-left is the same)
    void plugBoth() {
        screens.clear();
        screens.addScreen(1, leftId, QStringLiteral("Left"), Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080});
        screens.addScreen(2, rightId, QStringLiteral("Right"), Rect{1920, 0, 1920, 1080},
                          Rect{1920, 0, 1920, 1080});
    }
    void plugLeftOnly() {
        screens.clear();
        screens.addScreen(1, leftId, QStringLiteral("Left"), Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080});
    }
    void plugThird() {
        plugBoth();
        screens.addScreen(3, thirdId, QStringLiteral("Third"), Rect{3840, 0, 1920, 1080},
                          Rect{3840, 0, 1920, 1080});
    }
    QList<Display> displays() { return Desktop::displays(screens).value_or(QList<Display>{}); }
    QString key() { return Display::key(displays()); }

    // --- windows
    Element addWindow(qint32 pid, const QString& bundle, const QString& title, const Rect& frame) {
        bool known = false;
        for (const RunningApplication& app :
             workspace.runningApplications().value_or(QList<RunningApplication>{}))
            known = known || app.processIdentifier == pid;
        if (!known)
            workspace.addApplication(RunningApplication{pid, RunningApplication::regular, bundle, bundle});
        FakeAccessibility::WindowSpec spec;
        spec.frame = frame;
        spec.title = title;
        const Element window = accessibility.addWindow(pid, spec);
        announceChange();
        return window;
    }
    Rect frameOf(const Element& window) { return accessibility.frameOf(window).value_or(Rect{}); }
    void setFrame(const Element& window, const Rect& frame) {
        accessibility.setFrame(window, frame);
        announceChange();
    }
    // The fake counts its changes and says so, as a backend that follows the desk's events does.
    void followChanges() {
        follows = true;
        accessibility.followChanges(true);
    }
    void announceChange() {
        if (follows)
            emit notifications.windowsMayHaveChanged();
    }

    // --- time and work
    // Runs the queued window work and delivers its results, until nothing is left.
    void settle() {
        if (threaded) {
            settleThread();
            return;
        }
        for (;;) {
            const int ran = worker.drain();
            if (controller)
                controller->deliverResults();
            if (ran == 0 && worker.pending() == 0)
                return;
        }
    }
    // With the real worker thread: once a marker queued after every job so far has run, their results
    // wait in the controller's relay.
    void settleThread() {
        struct Marker {
            std::mutex mutex;
            std::condition_variable ran;
            bool done = false;
        };
        auto marker = std::make_shared<Marker>();
        threaded->async([marker] {
            std::lock_guard lock(marker->mutex);
            marker->done = true;
            marker->ran.notify_all();
        });
        std::unique_lock lock(marker->mutex);
        ASSERT_TRUE(marker->ran.wait_for(lock, std::chrono::seconds(10), [&] { return marker->done; }))
            << "the worker did not finish its jobs";
        if (controller)
            controller->deliverResults();
    }

    // Whole seconds of the running program: the alarm goes off when it is due, the clock moves, the tick
    // runs, work settles.
    void after(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            const Date next = clock.now().adding(1);
            runAlarmsUntil(next);
            clock.advance(next.since(clock.now()));
            controller->tick();
            settle();
        }
    }
    // Fires the controller's alarm at each due time up to `until`, as its timer would.
    void runAlarmsUntil(const Date& until) {
        while (controller) {
            const std::optional<Date> due = controller->alarmDue();
            if (!due || *due > until)
                return;
            clock.advance(std::max(0.0, due->since(clock.now())));
            controller->alarm();
            settle();
        }
    }

    // --- the profile file
    void writeProfiles(const Profiles& profiles) { ASSERT_FALSE(ProfileStore(storePath).write(profiles)); }
    Profiles storedProfiles() {
        const auto loaded = ProfileStore(storePath).load();
        if (const auto* profiles = std::get_if<Profiles>(&loaded))
            return *profiles;
        return {};
    }
    QByteArray fileBytes() {
        QFile file(storePath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    QTemporaryDir dir;
    QString storePath;
    FakeScreens screens;
    FakeSession session;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    Notifications notifications;
    FakeLoginItem loginItem;
    FakeDefaults defaults;
    HookClock clock;
    ManualWorkerQueue worker;
    std::unique_ptr<ThreadWorkerQueue> threaded;
    std::unique_ptr<Controller> controller;
    bool follows = false;
};

// The frames of a saved layout's windows by title.
inline QMap<QString, Rect> framesByTitle(const Layout& layout) {
    QMap<QString, Rect> frames;
    for (const SavedWindow& window : layout.windows)
        frames.insert(window.title, window.frame);
    return frames;
}

inline SavedWindow savedWindow(const QString& app, const QString& title, const QString& display,
                               const Rect& frame) {
    return SavedWindow{QUuid::createUuid(), app, QString(), title, display, frame, {}};
}

} // namespace rig

inline void PrintTo(const Rect& r, std::ostream* out) {
    *out << '(' << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ')';
}

} // namespace quillamore

// The printer of QString stays global, with the type: gtest finds it by argument-dependent lookup.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
