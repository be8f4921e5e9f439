#pragma once

#include <functional>

namespace quillamore {

// One serial background queue: jobs run in the order they were queued, one at a time, off the main
// thread. Tests use a queue they drain by hand.
class WorkerQueue {
public:
    virtual ~WorkerQueue() = default;
    virtual void async(std::function<void()> job) = 0;
};

} // namespace quillamore
