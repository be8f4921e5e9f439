#pragma once

#include "platform/WorkerQueue.h"

#include <deque>
#include <functional>
#include <mutex>

namespace quillamore {

// A worker queue that runs nothing until the test says so: drain() runs the queued jobs in order on the
// calling thread, including jobs queued while it drains.
class ManualWorkerQueue final : public WorkerQueue {
public:
    void async(std::function<void()> job) override {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }

    // Runs the oldest job; false when there was none.
    bool runNext() {
        std::function<void()> job;
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty())
                return false;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Unlocked, so the job may queue more work.
        if (job)
            job();
        return true;
    }

    // Runs jobs until none is left; answers how many ran.
    int drain() {
        int ran = 0;
        while (runNext())
            ++ran;
        return ran;
    }

    int pending() const {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_jobs.size());
    }

    // Forgets the queued jobs without running them.
    void discard() {
        std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
};

} // namespace quillamore
