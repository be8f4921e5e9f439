/*
 * Checks that a stop made on one thread ends a run polling on another, and that tokens are told
 * apart by pointer and not by their state.
 */
#include "controller/WorkToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillamore {

namespace {

TEST(WorkToken, StopReachesARunPollingOnAnotherThread) {
    const WorkTokenPtr token = std::make_shared<WorkToken>();
    EXPECT_FALSE(token->stopped());

    std::atomic<long> polls = 0;
    std::thread run([token, &polls] {
        while (!token->stopped())
            ++polls;
    });
    // Waits for the first poll, so that the stop meets a loop already running.
    while (polls.load() == 0)
        std::this_thread::yield();
    token->stop();
    run.join();

    EXPECT_TRUE(token->stopped());
    EXPECT_GT(polls.load(), 0);
}

TEST(WorkToken, BelongsByIdentityNotByState) {
    const WorkTokenPtr held = std::make_shared<WorkToken>();
    const WorkTokenPtr run = held;
    const WorkTokenPtr fresh = std::make_shared<WorkToken>();
    EXPECT_EQ(run, held);
    EXPECT_NE(fresh, held); // both unstopped, still not the same run
    held->stop();
    EXPECT_TRUE(run->stopped());
    EXPECT_FALSE(fresh->stopped());
}

} // namespace

} // namespace quillamore
