#pragma once

#include "platform/WorkerQueue.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QThread;

namespace quillamore {

// One named thread that runs queued jobs one at a time, in the order they were queued. It keeps its own
// queue rather than an event loop, so it works with or without a QCoreApplication.
//
// Destruction lets the job that is running finish and drops the jobs that have not started: at exit the
// program must not wait for a backlog of window work whose results nobody will take. A running job can
// see the shutdown through QThread::currentThread()->isInterruptionRequested().
class ThreadWorkerQueue final : public WorkerQueue {
public:
    explicit ThreadWorkerQueue(const QString& name = QStringLiteral("Quillamore.window-access"));
    ~ThreadWorkerQueue() override;

    ThreadWorkerQueue(const ThreadWorkerQueue&) = delete;
    ThreadWorkerQueue& operator=(const ThreadWorkerQueue&) = delete;

    void async(std::function<void()> job) override;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace quillamore
