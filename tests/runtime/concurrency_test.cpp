/*
 * Puts the spin lock and the per-thread contexts under real threads and checks the totals after
 * the joins. In the context tests each thread imports a host table pointing at its own
 * RecordingStreams, makes stream calls, then releases its context before it ends. The records are
 * plain integers without a lock, so a worker's record is read only once that worker has been
 * joined.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/module_state.h"
#include "runtime/spin_lock.h"
#include "tests/runtime/context_test_support.h"

namespace {

TEST(SpinLockConcurrency, KeepsEveryIncrementOfAnUnguardedCounter)
{
    // The counter is a plain long, so the lock alone keeps increments from being lost: 8 threads
    // times 20000 rounds must give exactly 160000.
    SpinLock lock = {0};
    long counter = 0;
    constexpr int threads = 8;
    constexpr int rounds = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                takeSpinLock(&lock);
                ++counter;
                releaseSpinLock(&lock);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(counter, long{threads} * rounds);
    EXPECT_EQ(lock.count, 0);
}

TEST(ContextConcurrency, AnImportOnOneThreadChangesNoOtherThreadsTable)
{
    // The main thread imports first, so its table is already in place while both workers import
    // theirs.
    RecordingStreams mainStreams{};
    const RuntimeContext mainHost = recordingHostContext(&mainStreams, 1);
    ASSERT_EQ(importHostSettings(&mainHost), 1);

    RecordingStreams firstStreams{};
    RecordingStreams secondStreams{};
    auto work = [](RecordingStreams* streams, std::int32_t handle) {
        const RuntimeContext host = recordingHostContext(streams, 2);
        EXPECT_EQ(importHostSettings(&host), 1);
        char byte = 0;
        for (int i = 0; i < 100; ++i) {
            streamRead(handle, &byte, 1);
            streamWrite(handle, &byte, 1);
            streamSeek(handle, i, 0);
        }
        releaseOwnContext();
    };
    std::thread first(work, &firstStreams, 10);
    std::thread second(work, &secondStreams, 20);
    first.join();
    second.join();

    for (const RecordingStreams* streams : {&firstStreams, &secondStreams}) {
        EXPECT_EQ(streams->read.calls, 100);
        EXPECT_EQ(streams->write.calls, 100);
        EXPECT_EQ(streams->seek.calls, 100);
        EXPECT_EQ(streams->open.calls, 0);
    }
    EXPECT_EQ(firstStreams.read.handle, 10);
    EXPECT_EQ(secondStreams.read.handle, 20);

    // Handle 30 differs from the workers' 10 and 20, and a count of exactly 1 shows that none of
    // their 200 reads landed in this record.
    char byte = 0;
    streamRead(30, &byte, 1);
    EXPECT_EQ(mainStreams.read.calls, 1);
    EXPECT_EQ(mainStreams.read.handle, 30);
    releaseOwnContext();
}

TEST(ContextConcurrency, ThreadsCreateImportAndReleaseContextsAtOnce)
{
    constexpr int threads = 12;
    constexpr int rounds = 40;
    std::vector<std::thread> workers;
    // Sized before any thread starts and never resized, so the addresses handed to the workers
    // stay valid.
    std::vector<RecordingStreams> streams(threads);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&streams, t] {
            const RuntimeContext host = recordingHostContext(&streams[t], 3);
            for (int i = 0; i < rounds; ++i) {
                RuntimeContext* own = findThreadContext();
                EXPECT_NE(own, &fallbackContext);
                EXPECT_EQ(own->setting5, 0x7FFFFFFF);
                EXPECT_EQ(importHostSettings(&host), 1);
                // 99 is recordClose's fixed answer, so getting it back shows the call went through
                // the table just imported.
                EXPECT_EQ(streamClose(t), 99);
                releaseOwnContext();
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(streams[t].close.calls, rounds);
        EXPECT_EQ(streams[t].close.handle, t);
    }
    // Holds only if the main thread has no context either, which is why the test above ends by
    // releasing its own.
    EXPECT_EQ(liveContextCount, 0);
    EXPECT_EQ(contextKey.load(), noneKey);
}

}  // namespace
