// Results come back in the order the jobs were given, and what a job throws
// comes back where its result is taken, never on the worker thread (where it
// would end the whole run instead of its one line).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pipeline/ordered_workers.h"

namespace {

using dfe_convert::OrderedWorkers;

TEST(OrderedWorkers, ResultsComeBackInTheOrderGiven) {
    OrderedWorkers<int> workers(4, 16, 1000);
    for (int i = 0; i < 12; ++i) workers.submit([i] { return i * i; }, 1);
    std::vector<int> taken;
    while (!workers.empty()) taken.push_back(workers.takeOldest());
    ASSERT_EQ(taken.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(taken[i], i * i);
}

TEST(OrderedWorkers, WhatAJobThrowsIsThrownWhereItsResultIsTaken) {
    OrderedWorkers<int> workers(2, 16, 1000);
    workers.submit([] { return 1; }, 1);
    workers.submit([]() -> int { throw std::bad_alloc(); }, 1);
    workers.submit([]() -> int { throw std::runtime_error("bad entry"); }, 1);
    workers.submit([] { return 4; }, 1);
    EXPECT_EQ(workers.takeOldest(), 1);
    EXPECT_THROW(workers.takeOldest(), std::bad_alloc);
    EXPECT_THROW(workers.takeOldest(), std::runtime_error);
    EXPECT_EQ(workers.takeOldest(), 4);
    EXPECT_TRUE(workers.empty());
}

TEST(OrderedWorkers, BoundsHowManyAreUnderWay) {
    OrderedWorkers<int> workers(1, 2, 10);
    EXPECT_FALSE(workers.full(100)) << "one job alone always fits";
    workers.submit([] { return 0; }, 6);
    EXPECT_TRUE(workers.full(5)) << "weight over the bound";
    EXPECT_FALSE(workers.full(4));
    workers.submit([] { return 0; }, 4);
    EXPECT_TRUE(workers.full(0)) << "as many jobs as the bound";
    workers.takeOldest();
    workers.takeOldest();
}

// A run given up (an entry failed) does not convert the rest of what was
// queued: under memory pressure that work is what made such a run crawl.
TEST(OrderedWorkers, JobsStillWaitingWhenTheRunIsGivenUpAreNotRun) {
    std::atomic<int> ran{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread releaser;
    {
        OrderedWorkers<int> workers(1, 16, 1000);
        workers.submit([released] { released.wait(); return 0; }, 1);
        for (int i = 0; i < 8; ++i) workers.submit([&ran] { return ++ran; }, 1);
        // Lets the one busy job end only once the workers are being stopped.
        releaser = std::thread([&release] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            release.set_value();
        });
    }
    releaser.join();
    EXPECT_EQ(ran.load(), 0);
}

}  // namespace
