/*
 * Checks a job queue that runs its work on another thread, and a settings store kept in a file.
 * The queue tests let the jobs write to locals declared before the queue, so that the results can
 * still be read once it is destroyed, and use a small gate to learn how far the worker has got.
 * The settings test writes through one object, lets it go and reads the same file through a second
 * one.
 */
#include "platform/ThreadWorkerQueue.h"
#include "platform/SettingsDefaults.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace quillamore {

namespace {

// Lets the test wait for the worker without sleeping: the worker signals, the test blocks on it.
class Gate {
public:
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        // The flag is tested before blocking and after each wake-up, so an open() that comes first
        // is not lost and a spurious wake-up lets nobody through.
        m_changed.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

TEST(ThreadWorkerQueue, RunsJobsInOrderOffTheCallingThread) {
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<QThread*> threads;
    Gate done;
    {
        ThreadWorkerQueue queue;
        for (int i = 0; i < 200; ++i)
            queue.async([&, i] {
                std::lock_guard lock(mutex);
                ran.push_back(i);
                threads.push_back(QThread::currentThread());
            });
        // Queued last, so in a queue that keeps order the gate opens after all 200 jobs. Without
        // the wait, destruction could drop those still pending.
        queue.async([&] { done.open(); });
        done.wait();
    }
    ASSERT_EQ(ran.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(ran[static_cast<size_t>(i)], i);
    for (QThread* thread : threads) {
        EXPECT_NE(thread, QThread::currentThread());
        EXPECT_EQ(thread, threads.front());
    }
}

TEST(ThreadWorkerQueue, DestructionFinishesTheRunningJobAndDropsTheRest) {
    Gate started;
    bool firstFinished = false;
    bool laterRan = false;
    {
        ThreadWorkerQueue queue;
        queue.async([&] {
            started.open();
            // Holds the worker until the queue is being destroyed.
            while (!QThread::currentThread()->isInterruptionRequested())
                QThread::yieldCurrentThread();
            firstFinished = true;
        });
        queue.async([&] { laterRan = true; });
        // Destruction may begin only once the first job is running; otherwise it could be dropped
        // like the second.
        started.wait();
    }
    EXPECT_TRUE(firstFinished);
    EXPECT_FALSE(laterRan);
}

TEST(SettingsDefaults, KeepsValuesAcrossInstancesAndAnswersInvalidForAbsentKeys) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Quillamore.conf"));
    const QVariantMap names{
        {QStringLiteral("5A1F0C2E-7B3D-4E8A-9C61-0D2B4F6A8E10"), QStringLiteral("Links/Left")},
        {QStringLiteral("C3D9E2F1-0A4B-4C5D-8E6F-7A8B9C0D1E2F"), QStringLiteral("Écran")}};
    {
        SettingsDefaults defaults(file);
        EXPECT_FALSE(defaults.value(QStringLiteral("automatic")).isValid());
        defaults.setValue(QStringLiteral("automatic"), false);
        defaults.setValue(QStringLiteral("hasOpened"), true);
        defaults.setValue(QStringLiteral("displayNames"), names);
    }
    const SettingsDefaults again(file);
    const QVariant automatic = again.value(QStringLiteral("automatic"));
    // The type is checked apart from the value, since toBool() also gives false for an absent key.
    EXPECT_EQ(automatic.typeId(), QMetaType::Bool);
    EXPECT_FALSE(automatic.toBool());
    EXPECT_TRUE(again.value(QStringLiteral("hasOpened")).toBool());
    EXPECT_EQ(again.value(QStringLiteral("displayNames")).toMap(), names);
    EXPECT_FALSE(again.value(QStringLiteral("missing")).isValid());
}

} // namespace

} // namespace quillamore
