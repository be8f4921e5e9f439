#include "platform/ThreadWorkerQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

ThreadWorkerQueue::ThreadWorkerQueue(const QString& name)
    : m_stopping(std::make_shared<std::atomic<bool>>(false))
    , m_thread(new QThread)
    , m_worker(new QObject) {
    m_thread->setObjectName(name);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

ThreadWorkerQueue::~ThreadWorkerQueue() {
    m_stopping->store(true);
    m_thread->quit();
    m_thread->wait();
    // The thread has ended, so its worker can go from here; undelivered jobs go with it.
    delete m_worker;
    delete m_thread;
}

void ThreadWorkerQueue::async(std::function<void()> job) {
    if (!job || m_stopping->load())
        return;
    QMetaObject::invokeMethod(
        m_worker,
        [stopping = m_stopping, job = std::move(job)] {
            if (!stopping->load())
                job();
        },
        Qt::QueuedConnection);
}
