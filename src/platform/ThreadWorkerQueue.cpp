/*
 * Async appends jobs to a deque under a mutex, and run, on the one thread, takes them from the
 * front.
 */
#include "platform/ThreadWorkerQueue.h"

#include <QThread>

namespace quillamore {

ThreadWorkerQueue::ThreadWorkerQueue(const QString& name)
    : m_thread(QThread::create([this] { run(); })) {
    m_thread->setObjectName(name);
    // Started in the body, when every member that run touches has been constructed.
    m_thread->start();
}

ThreadWorkerQueue::~ThreadWorkerQueue() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_thread->requestInterruption();
    m_wake.notify_all();
    m_thread->wait();
    // The dropped jobs are destroyed here, unlocked: what they captured may queue work of its own.
}

void ThreadWorkerQueue::async(std::function<void()> job) {
    if (!job)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ThreadWorkerQueue::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            // The predicate is tested before sleeping, so a job or stop that came earlier is not
            // missed.
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Called with the mutex released, so a job may itself call async without deadlock.
        job();
    }
}

} // namespace quillamore
