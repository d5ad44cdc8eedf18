// Queues, groups and semaphores, and their hand-offs to the main run loop; a manual clock that
// waits for the work in flight (blocks on other queues, a thread of its own, what they start
// and post back) but not for a continuous source's, serves the main queue meanwhile, and
// names what it gave up waiting for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "support/HangGuard.h"

namespace {

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop.useManualClock(50);
        loop.setSettleLimit(hangguard::SettleLimit());
    }
    void TearDown() override { loop.advance(3600); }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
};

TEST_F(DispatchTest, GlobalWorkHandsItsResultToTheMainQueue) {
    auto group = dispatch_group_create();
    std::atomic<bool> workerWasMain{true};
    bool resultOnMain = false;
    int result = 0;
    dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
        workerWasMain = NSThread::isMainThread();
        int sum = 0;
        for (int i = 1; i <= 100; ++i) sum += i;
        dispatch_async(dispatch_get_main_queue(), [&, sum] {
            resultOnMain = NSThread::isMainThread();
            result = sum;
        });
    });
    ASSERT_EQ(dispatch_group_wait(group, DISPATCH_TIME_FOREVER), 0);
    EXPECT_EQ(result, 0);  // the main queue has not turned yet
    loop.runUntilIdle();
    EXPECT_FALSE(workerWasMain);
    EXPECT_TRUE(resultOnMain);
    EXPECT_EQ(result, 5050);
}

TEST_F(DispatchTest, DispatchAfterFollowsTheManualClockOnEveryQueue) {
    std::vector<std::string> log;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC), dispatch_get_main_queue(),
                   [&] { log.push_back("main@" + std::to_string(loop.now())); });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 10 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                   [&] { log.push_back("soon"); });
    auto done = dispatch_semaphore_create(0);
    std::atomic<bool> backgroundRan{false};
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 1 * NSEC_PER_SEC), dispatch_get_global_queue(0, 0), [&] {
        backgroundRan = true;
        dispatch_semaphore_signal(done);
    });
    loop.advance(0.5);
    EXPECT_EQ(log, std::vector<std::string>{"soon"});
    EXPECT_FALSE(backgroundRan);
    loop.advance(0.5);
    EXPECT_EQ(dispatch_semaphore_wait(done, DISPATCH_TIME_FOREVER), 0);
    EXPECT_TRUE(backgroundRan);
    loop.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"soon", "main@" + std::to_string(52.0)}));
}

TEST_F(DispatchTest, SerialQueueRunsOneBlockAtATimeInOrder) {
    auto queue = dispatch_queue_create("serial");
    std::vector<int> order;
    std::atomic<int> running{0};
    bool overlapped = false;
    for (int i = 0; i < 50; ++i)
        dispatch_async(queue, [&, i] {
            if (++running > 1) overlapped = true;
            order.push_back(i);
            --running;
        });
    dispatch_sync(queue, [] {});
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(dispatch_queue_get_label(queue), "serial");
}

TEST_F(DispatchTest, SyncToMainFromAWorkerWaitsForTheMainLoop) {
    std::atomic<bool> finished{false};
    bool ranOnMain = false;
    std::thread worker([&] {
        dispatch_sync(dispatch_get_main_queue(), [&] { ranOnMain = NSThread::isMainThread(); });
        finished = true;
    });
    while (!finished) loop.runOnce();  // the main thread keeps turning while it waits
    worker.join();
    EXPECT_TRUE(ranOnMain);
    bool inlineRan = false;
    dispatch_sync(dispatch_get_main_queue(), [&] { inlineRan = true; });  // on main: at once
    EXPECT_TRUE(inlineRan);
}

TEST_F(DispatchTest, GroupNotifyRunsOnceTheGroupEmpties) {
    auto group = dispatch_group_create();
    std::vector<std::string> log;
    dispatch_group_enter(group);
    dispatch_group_notify(group, dispatch_get_main_queue(), [&] { log.push_back("notified"); });
    EXPECT_NE(dispatch_group_wait(group, DISPATCH_TIME_NOW), 0);
    loop.runUntilIdle();
    EXPECT_TRUE(log.empty());
    dispatch_group_leave(group);
    dispatch_group_leave(group);  // unbalanced: ignored
    EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_NOW), 0);
    loop.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"notified"});
    dispatch_group_notify(group, dispatch_get_main_queue(), [&] { log.push_back("empty"); });
    loop.runUntilIdle();
    EXPECT_EQ(log.back(), "empty");
}

TEST_F(DispatchTest, SemaphoreCountsSignalsAndTimesOut) {
    EXPECT_EQ(dispatch_semaphore_create(-1), nullptr);
    auto semaphore = dispatch_semaphore_create(1);
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW), 0);
    EXPECT_NE(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW), 0);
    EXPECT_NE(dispatch_semaphore_wait(semaphore, dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_MSEC)), 0);
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                   [semaphore] { dispatch_semaphore_signal(semaphore); });
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_FOREVER), 0);
}

TEST_F(DispatchTest, ManyConcurrentBlocksAllRun) {
    auto group = dispatch_group_create();
    std::atomic<int> count{0};
    for (long priority : {DISPATCH_QUEUE_PRIORITY_HIGH, DISPATCH_QUEUE_PRIORITY_DEFAULT, DISPATCH_QUEUE_PRIORITY_LOW,
                          DISPATCH_QUEUE_PRIORITY_BACKGROUND})
        for (int i = 0; i < 100; ++i)
            dispatch_group_async(group, dispatch_get_global_queue(priority, 0), [&] { ++count; });
    EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_FOREVER), 0);
    EXPECT_EQ(count, 400);
}

// Slow work, as on a busy machine: a block that takes real time before it answers.
void Slowly() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

TEST_F(DispatchTest, AManualClockWaitsForBackgroundWorkAndWhatItPostsBack) {
    auto serial = dispatch_queue_create("tavorin.test.saving");
    std::vector<std::string> log;
    // A timer due while the work is under way: the work lands before the clock reaches it.
    NSTimer::scheduledTimerWithTimeInterval(0.01, false, [&](NSTimer&) { log.push_back("timer"); });
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&, serial] {
        Slowly();
        // Work started by the work counts too.
        dispatch_async(serial, [&] {
            Slowly();
            dispatch_async(dispatch_get_main_queue(), [&] { log.push_back("decoded"); });
        });
    });
    // A thread of its own that holds work until it has posted its answer.
    std::thread([&, work = std::make_shared<NSRunLoopWork>("the test's thread")] {
        Slowly();
        NSRunLoop::mainRunLoop().performBlock([&] { log.push_back("thread"); });
    }).detach();
    loop.advance(0.02);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back(), "timer") << "the clock moved only once the work had landed";
    EXPECT_DOUBLE_EQ(loop.now(), 50.02);

    // A timed dispatch is waited for from when it falls due, not before.
    log.clear();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), serial, [&] {
        Slowly();
        dispatch_async(dispatch_get_main_queue(), [&] { log.push_back("later@" + std::to_string(loop.now())); });
    });
    loop.advance(0.5);
    EXPECT_TRUE(log.empty());
    loop.advance(0.5);
    EXPECT_EQ(log, std::vector<std::string>{"later@" + std::to_string(51.02)});
}

TEST_F(DispatchTest, AManualClockServesTheMainQueueWhileItWaits) {
    std::vector<std::string> log;
    auto serial = dispatch_queue_create("tavorin.test.sync");
    dispatch_async(serial, [&] {
        std::string answer;
        dispatch_sync(dispatch_get_main_queue(), [&] { answer = NSThread::isMainThread() ? "main" : "worker"; });
        Slowly();
        dispatch_async(dispatch_get_main_queue(), [&log, answer] { log.push_back("asked " + answer); });
    });
    loop.advance(0);
    EXPECT_EQ(log, std::vector<std::string>{"asked main"});
}

TEST_F(DispatchTest, AManualClockDoesNotWaitForAContinuousSource) {
    std::promise<void> open;
    auto gate = open.get_future().share();
    std::atomic<int> ran{0};
    auto frames = dispatch_queue_create("tavorin.test.frames");
    {
        DispatchContinuousSource source;
        // A frame whose handler is held, and the next one it hands on, both the source's.
        dispatch_async(frames, [&, gate, frames] {
            ++ran;
            dispatch_async(frames, [&, gate] {
                gate.wait();
                ++ran;
            });
        });
    }
    const NSTimeInterval limit = loop.settleLimit();
    loop.setSettleLimit(5);  // a wait for the held frame would fail soon
    loop.advance(1);
    loop.setSettleLimit(limit);
    EXPECT_DOUBLE_EQ(loop.now(), 51);
    open.set_value();
    // The first frame may not have run yet: its hand-on then queues behind the first empty
    // block, so a second one is what comes after both frames.
    dispatch_sync(frames, [] {});
    dispatch_sync(frames, [] {});
    EXPECT_EQ(ran, 2);
}

TEST_F(DispatchTest, AManualClockGivesUpAfterTheLimitNamingWhatItWaitedFor) {
    std::promise<void> open;
    auto stuck = dispatch_queue_create("tavorin.test.stuck");
    dispatch_async(stuck, [gate = open.get_future().share()] { gate.wait(); });
    dispatch_async(stuck, [] {});
    const NSTimeInterval limit = loop.settleLimit();
    loop.setSettleLimit(0.2);
    std::string said;
    try {
        loop.advance(1);
    } catch (const NSRunLoopSettleTimeout& timeout) {
        said = timeout.what();
    }
    loop.setSettleLimit(limit);
    EXPECT_EQ(said, "still waiting after 0.2 s for work under way: tavorin.test.stuck (2)");
    EXPECT_DOUBLE_EQ(loop.now(), 50) << "the clock stayed";
    open.set_value();
    dispatch_sync(stuck, [] {});
}

TEST_F(DispatchTest, TheRealClockNeverWaitsForWork) {
    std::promise<void> open;
    std::atomic<bool> finished{false};
    auto held = dispatch_queue_create("tavorin.test.held");
    dispatch_async(held, [&, gate = open.get_future().share()] {
        gate.wait();
        finished = true;
    });
    loop.useRealClock();
    loop.runUntilDate(loop.now() + 0.01);
    loop.useManualClock(50);
    EXPECT_FALSE(finished);
    open.set_value();
    dispatch_sync(held, [] {});
}

}  // namespace
