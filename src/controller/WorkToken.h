#pragma once

#include <memory>
#include <mutex>

namespace quillamore {

// The cancellation token of one background run, shared by the main thread and the worker. A run
// belongs to the controller while the controller holds this very object.
class WorkToken {
public:
    void stop() {
        std::lock_guard lock(m_lock);
        m_stopped = true;
    }
    bool stopped() const {
        std::lock_guard lock(m_lock);
        return m_stopped;
    }

private:
    mutable std::mutex m_lock;
    bool m_stopped = false;
};

using WorkTokenPtr = std::shared_ptr<WorkToken>;

} // namespace quillamore
