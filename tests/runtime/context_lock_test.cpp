// contextLock under threads that each take it nested, as a context's release does (its own take,
// then the destructor's inside the registry's lock). The holder must be cleared while the lock
// is still held: cleared after the release, it can wipe out the next holder's mark, whose nested
// take then waits on the lock it holds itself, for ever. The stress runs under a watchdog of its
// own, so that such a hang fails in seconds rather than at the test run's timeout.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "runtime/context_lock.h"

namespace {

TEST(ContextLockConcurrency, NestedTakesOnManyThreadsNeverWaitOnThemselves)
{
    constexpr int threads = 8;
    constexpr int rounds = 200000;
    // A hang stops every thread at once (the stuck one holds the lock), where a slow run, under a
    // sanitizer on a loaded machine, still finishes rounds: the watchdog waits for progress, not
    // for the end.
    constexpr auto stillness = std::chrono::seconds(5);

    long guarded = 0;  // touched only with the lock held
    std::atomic<long> roundsDone{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                takeContextLock();
                takeContextLock();
                ++guarded;
                releaseContextLock();
                ++guarded;
                releaseContextLock();
                roundsDone.fetch_add(1, std::memory_order_relaxed);
            }
            finished.fetch_add(1);
        });
    }
    long seen = -1;
    auto lastChange = std::chrono::steady_clock::now();
    while (finished.load() != threads) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const long now = roundsDone.load(std::memory_order_relaxed);
        if (now != seen) {
            seen = now;
            lastChange = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastChange > stillness) {
            // The stuck threads spin for ever: they can be neither joined nor left to a destructor.
            std::fprintf(stderr,
                         "ContextLockConcurrency: no round done for %lld s, %d of %d threads still in the "
                         "lock: a nested take waited on a lock its own thread holds\n",
                         static_cast<long long>(stillness.count()), threads - finished.load(), threads);
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(guarded, 2L * threads * rounds);

    // Free again for this thread, which has never held it: a take and a release go through.
    takeContextLock();
    releaseContextLock();
}

}  // namespace
