#pragma once

#include "controller/Controller.h"

#include <QMetaObject>

#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <utility>

namespace quillamore {

// One batch of changes to published state: `changed` goes out once, when the outermost batch ends.
class Controller::Batch {
public:
    explicit Batch(Controller& controller)
        : m_controller(controller) {
        // what the operation reads or changes may end a stretch in which the samples stood
        if (m_controller.m_batchDepth++ == 0)
            m_controller.catchUpSamples();
    }
    ~Batch() {
        if (--m_controller.m_batchDepth != 0)
            return;
        // whatever the operation changed may move the moment the automatic step is due
        m_controller.armAlarm();
        if (m_controller.m_dirty) {
            m_controller.m_dirty = false;
            emit m_controller.changed();
        }
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    Controller& m_controller;
};

// How a finished job reaches the main thread. Results wait here, under this lock, and an eventfd wakes the
// main thread's event loop to take them; no object crosses between the threads inside Qt's event queue,
// so the hand-over is one ThreadSanitizer can follow. The controller detaches in its destructor, so a
// job never reaches a controller that is gone.
class Controller::Relay {
public:
    explicit Relay(Controller* target)
        : m_target(target)
        , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Relay() {
        if (m_wake >= 0)
            ::close(m_wake);
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Readable while results wait; -1 when no eventfd could be had (then a queued call wakes the target).
    int wakeDescriptor() const { return m_wake; }

    void post(std::function<void()> call) {
        std::lock_guard lock(m_mutex);
        if (!m_target)
            return;
        m_calls.push_back(std::move(call));
        if (m_wake >= 0) {
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
        } else {
            QMetaObject::invokeMethod(m_target, "deliverResults", Qt::QueuedConnection);
        }
    }
    std::deque<std::function<void()>> take() {
        std::lock_guard lock(m_mutex);
        if (m_wake >= 0) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
        }
        return std::exchange(m_calls, {});
    }
    void detach() {
        std::deque<std::function<void()>> dropped;
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
        dropped.swap(m_calls);
    }

private:
    std::mutex m_mutex;
    Controller* m_target;
    int m_wake;
    std::deque<std::function<void()>> m_calls;
};

} // namespace quillamore
