#pragma once

#include "controller/Controller.h"

#include <QMetaObject>

#include <mutex>

// One batch of changes to published state: `changed` goes out once, when the outermost batch ends.
class Controller::Batch {
public:
    explicit Batch(Controller& controller)
        : m_controller(controller) {
        ++m_controller.m_batchDepth;
    }
    ~Batch() {
        if (--m_controller.m_batchDepth == 0 && m_controller.m_dirty) {
            m_controller.m_dirty = false;
            emit m_controller.changed();
        }
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    Controller& m_controller;
};

// How a finished job reaches the main thread. The controller detaches it in its destructor, under the
// same lock, so a job never posts to a controller that is gone; a call already posted is dropped with
// the controller's pending events.
class Controller::Relay {
public:
    explicit Relay(Controller* target)
        : m_target(target) {}

    void post(std::function<void()> call) {
        std::lock_guard lock(m_mutex);
        if (m_target)
            QMetaObject::invokeMethod(m_target, std::move(call), Qt::QueuedConnection);
    }
    void detach() {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }

private:
    std::mutex m_mutex;
    Controller* m_target;
};
