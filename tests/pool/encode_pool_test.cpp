// The recorders' encoding threads: results in submission order whatever
// order the jobs finish in, at most `limit` in flight, a job's exception
// passed on, and a pool that can be dropped with work still queued.
#include "lib/pool/encode_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vga {
namespace {

using namespace std::chrono_literals;

TEST(EncodePool, ResultsComeInSubmissionOrderWithAtMostLimitInFlight) {
    EncodePool pool(4);
    InOrder<int> results(pool, 3);
    std::atomic<int> in_flight = 0, most = 0;
    std::vector<int> taken;
    auto take = [&](int value) {
        taken.push_back(value);
        --in_flight;
    };
    for (int i = 0; i < 40; ++i) {
        ++in_flight;
        most = std::max(most.load(), in_flight.load());
        // Early jobs sleep longest, so later ones finish first.
        results.push(
            [i] {
                std::this_thread::sleep_for(std::chrono::microseconds((40 - i) * 50));
                return i;
            },
            take);
    }
    results.drain(take);
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i) expected[i] = i;
    EXPECT_EQ(taken, expected);
    EXPECT_LE(most.load(), 4);  // the limit of 3 waiting plus the one being pushed
}

TEST(EncodePool, AJobsExceptionComesOutInItsTurn) {
    EncodePool pool(2);
    InOrder<void> results(pool, 8);
    int taken = 0;
    auto take = [&] { ++taken; };
    results.push([] {}, take);
    results.push([] { throw std::runtime_error("cannot write 000002.png"); }, take);
    results.push([] {}, take);
    try {
        results.drain(take);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cannot write 000002.png");
    }
    EXPECT_EQ(taken, 1);
}

TEST(EncodePool, DroppedWithJobsQueuedItWaitsOnlyForTheRunningOnes) {
    std::atomic<int> ran = 0;
    {
        EncodePool pool(1);
        for (int i = 0; i < 100; ++i) {
            pool.submit([&ran] {
                std::this_thread::sleep_for(5ms);
                ++ran;
            });
        }
    }
    EXPECT_LT(ran.load(), 100);
}

// What an unfinished sink's destructor relies on: once abandon() returns,
// no job of the pool runs any more, queued ones never will, and a job
// submitted later is dropped instead of waiting for ever.
TEST(EncodePool, AbandonedItRunsNothingMore) {
    std::atomic<int> ran = 0;
    EncodePool pool(2);
    std::vector<std::future<void>> results;
    for (int i = 0; i < 50; ++i) {
        results.push_back(pool.submit([&ran] {
            std::this_thread::sleep_for(2ms);
            ++ran;
        }));
    }
    pool.abandon();
    const int ran_by_then = ran.load();
    EXPECT_LT(ran_by_then, 50);
    std::future<int> late = pool.submit([] { return 1; });
    ASSERT_EQ(late.wait_for(1s), std::future_status::ready);
    EXPECT_THROW(late.get(), std::future_error);
    int dropped = 0;
    for (std::future<void>& result : results) {
        try {
            result.get();
        } catch (const std::future_error& error) {
            EXPECT_EQ(error.code(), std::future_errc::broken_promise);
            ++dropped;
        }
    }
    EXPECT_EQ(dropped, 50 - ran_by_then);
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ran.load(), ran_by_then);
    pool.abandon();  // again, and once more by the destructor: nothing left to do
}

}  // namespace
}  // namespace vga
