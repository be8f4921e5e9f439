#pragma once

#include "platform/WorkerQueue.h"

#include <QString>

#include <atomic>
#include <memory>

class QObject;
class QThread;

// One worker object living on one thread; jobs run there one at a time, in the order they were queued.
//
// Destruction lets the job that is running finish and drops the jobs that have not started: at exit the
// program must not wait for a backlog of window work whose results nobody will take.
class ThreadWorkerQueue final : public WorkerQueue {
public:
    explicit ThreadWorkerQueue(const QString& name = QStringLiteral("Quillamore.window-access"));
    ~ThreadWorkerQueue() override;

    ThreadWorkerQueue(const ThreadWorkerQueue&) = delete;
    ThreadWorkerQueue& operator=(const ThreadWorkerQueue&) = delete;

    void async(std::function<void()> job) override;

private:
    std::shared_ptr<std::atomic<bool>> m_stopping;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
};
