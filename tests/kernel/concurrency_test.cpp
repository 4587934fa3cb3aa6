/*
 * Runs the kernel's streams, state values and allocator from several threads at once and checks
 * that results stay separate, whole and counted. Tests that start a group of threads keep shared
 * locals, atomics for the tallies, and hand a lambda capturing them to a helper that joins every
 * thread before it returns. The main thread then asserts on the tallies, the files and the
 * counters. Where calls must overlap, a rendezvous holds the threads until each has opened, set or
 * armed its own part. Several tests also compare a counter with its value from before the threads
 * started, so a leaked handle or block shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/kernel/contract_checks_off.h"
#include "tests/kernel/stream_support.h"
#include "tests/kernel/test_files.h"
#include "tests/support/kernel_counters.h"

namespace {

constexpr int threadCount = 8;

// Holds every thread until all have arrived, so that what they hold is held at the same time.
struct Rendezvous {
    // Good for one meeting of exactly this many threads, since the count is never reset. With
    // fewer arrivals the others wait forever, and so would one arriving after the count has
    // reached 0, as it takes it to -1.
    explicit Rendezvous(int parties) : waiting(parties) {}
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (--waiting == 0) {
            allHere.notify_all();
        } else {
            // The predicate is checked again under the lock after each wakeup, so a spurious one
            // lets no thread through early.
            allHere.wait(guard, [this] { return waiting == 0; });
        }
    }
    std::mutex lock;
    std::condition_variable allHere;
    int waiting;
};

// Each thread gets its own copy of the body and its index, 0 to count - 1. Copies of a lambda that
// captures by reference still share the caller's locals, and joining here keeps those locals alive
// for as long as a thread can use them.
template <typename Body>
void runThreads(int count, Body body)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) threads.emplace_back(body, i);
    for (auto& thread : threads) thread.join();
}

TEST(KernelConcurrency, ThreadsStreamTheirOwnFilesAtTheSameTime)
{
    TempDir dir;
    const std::int32_t before = kernelCounters().openHandles;
    // Each thread writes only its own slot here and in expected, so neither vector needs a lock.
    // The -1 fill is no valid handle.
    std::vector<std::int32_t> handles(threadCount, -1);
    std::vector<Bytes> expected(threadCount);
    std::atomic<int> failures{0};
    Rendezvous allOpen(threadCount);
    runThreads(threadCount, [&](int t) {
        const std::string name = dir.file("thread" + std::to_string(t));
        const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, openWritePermission, 0);
        handles[t] = handle;
        // Arrive before looking at the handle: a thread that left on a failed open without
        // arriving would leave the others waiting forever.
        allOpen.arriveAndWait();
        if (handle < 0) {
            ++failures;
            return;
        }
        // More than two buffers long, with a length and pattern that depend on the thread, so data
        // landing in another thread's file would show.
        Bytes content = patternBytes(static_cast<std::size_t>(2 * kernelBufferSize) + 18928 + 1000 * static_cast<std::size_t>(t),
                                     static_cast<std::uint32_t>(t));
        // Once a step fails, the && chain skips all later kernel calls, the close included, so the
        // handle count at the end can fail as well.
        bool ok = true;
        // Chunk sizes differ per thread so the threads' buffers fill and drain out of step.
        const std::size_t chunk = 997 + 4093 * static_cast<std::size_t>(t);
        for (std::size_t at = 0; at < content.size(); at += chunk) {
            const auto n = static_cast<std::int32_t>(std::min(chunk, content.size() - at));
            ok = ok && kernelWrite(handle, content.data() + at, n, 0) == n;
        }
        // Overwrites seven bytes in the middle of what is already written; the same patch goes
        // into content, so the two must still match.
        ok = ok && kernelSeek(handle, 1000, 0, 0) == 1000;
        ok = ok && kernelWrite(handle, "threads", 7, 0) == 7;
        std::copy_n("threads", 7, content.begin() + 1000);
        ok = ok && kernelSeek(handle, 0, 0, 0) == 0;
        // Ten bytes more than the file holds, so the read has to stop at the end of the file and
        // return the real length, not the length asked for.
        Bytes back(content.size() + 10);
        ok = ok && kernelRead(handle, back.data(), static_cast<std::int32_t>(back.size()), 0) ==
                       static_cast<std::int32_t>(content.size());
        back.resize(content.size());
        ok = ok && back == content;
        ok = ok && kernelClose(handle, 0) == 0;
        if (!ok) ++failures;
        expected[t] = std::move(content);
    });
    EXPECT_EQ(failures.load(), 0);
    // A set drops duplicates, so it is as large as the vector only if all handles differ.
    EXPECT_EQ(std::set<std::int32_t>(handles.begin(), handles.end()).size(), handles.size())
        << "two streams open at once shared a handle";
    EXPECT_EQ(kernelCounters().openHandles, before);
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(readWholeFile(dir.file("thread" + std::to_string(t))), expected[t]) << "thread " << t;
    }
}

TEST(KernelConcurrency, RepeatedOpensAndClosesKeepTheTableConsistent)
{
    TempDir dir;
    constexpr int rounds = 200;
    const std::int32_t before = kernelCounters().openHandles;
    std::atomic<int> failures{0};
    runThreads(threadCount, [&](int t) {
        const std::string name = dir.file("churn" + std::to_string(t));
        for (int round = 0; round < rounds; ++round) {
            // Each round reopens the same file and appends one byte, so after 200 rounds it must
            // hold 0 to 199 in order. An open that truncated, or a write at the start, would lose
            // earlier rounds.
            const std::int32_t handle = kernelOpen(name.c_str(), openWriteOnly | openAppend | openCreate, openWritePermission, 0);
            const auto tag = static_cast<std::uint8_t>(round);
            if (handle < 0 || kernelWrite(handle, &tag, 1, 0) != 1 || kernelClose(handle, 0) != 0) ++failures;
        }
    });
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(kernelCounters().openHandles, before);
    Bytes expected;
    for (int round = 0; round < rounds; ++round) expected.push_back(static_cast<std::uint8_t>(round));
    for (int t = 0; t < threadCount; ++t) EXPECT_EQ(readWholeFile(dir.file("churn" + std::to_string(t))), expected);
}

// Each write is a whole record: a stream's calls do not interleave inside one another.
TEST(KernelConcurrency, WritesSharingOneHandleStayWhole)
{
    TempDir dir;
    const std::string name = dir.file("shared.bin");
    const std::int32_t handle = kernelOpen(name.c_str(), saveOpenFlags, openWritePermission, 0);
    ASSERT_GE(handle, 0);
    constexpr int writers = 4;
    constexpr int records = 500;
    constexpr std::size_t recordSize = 100;
    std::atomic<int> failures{0};
    runThreads(writers, [&](int t) {
        for (int r = 0; r < records; ++r) {
            // Bytes 0 and 1 carry the record number, low byte first, and the other 98 the writer.
            // Record 300 (0x012C) starts 0x2C, 0x01; one byte would not do for 500 records.
            Bytes record(recordSize, static_cast<std::uint8_t>(t));
            record[0] = static_cast<std::uint8_t>(r);
            record[1] = static_cast<std::uint8_t>(r >> 8);
            if (kernelWrite(handle, record.data(), recordSize, 0) != static_cast<std::int32_t>(recordSize)) ++failures;
        }
    });
    EXPECT_EQ(failures.load(), 0);
    // 4 writers times 500 records times 100 bytes: the shared position must reach 200000, with no
    // write lost or laid over another.
    EXPECT_EQ(positionOf(handle), static_cast<std::int32_t>(writers * records * recordSize));
    ASSERT_EQ(kernelClose(handle, 0), 0);

    const Bytes file = readWholeFile(name);
    ASSERT_EQ(file.size(), writers * records * recordSize);
    // The next record number due from each writer. Writers may alternate in any way, but each
    // one's own records must appear in the order it wrote them.
    std::vector<int> nextRecord(writers, 0);
    for (std::size_t at = 0; at < file.size(); at += recordSize) {
        const std::uint8_t writer = file[at + 2];
        // Has to stop the test on failure, because writer indexes nextRecord below.
        ASSERT_LT(writer, writers) << "at " << at;
        for (std::size_t i = 2; i < recordSize; ++i) ASSERT_EQ(file[at + i], writer) << "at " << at + i;
        const int r = file[at] | (file[at + 1] << 8);
        EXPECT_EQ(r, nextRecord[writer]++) << "at " << at;
    }
}

// Threads that read one handle at once, record by record: each record goes to exactly one
// thread, whole, and each thread meets its records in the file's order, across a buffer refill.
TEST(KernelConcurrency, ReadsSharingOneHandleGetEachRecordOnce)
{
    TempDir dir;
    const std::string name = dir.file("records.bin");
    constexpr std::size_t recordSize = 64;
    // A buffer and a half.
    constexpr std::size_t records = (kernelBufferSize + kernelBufferSize / 2) / recordSize;
    // Record r holds r in every byte pair, so a record made of two halves shows.
    const auto recordByte = [](std::size_t r, std::size_t i) { return static_cast<std::uint8_t>(r >> (i % 2 * 8)); };
    Bytes content(records * recordSize);
    for (std::size_t r = 0; r < records; ++r) {
        for (std::size_t i = 0; i < recordSize; ++i) content[r * recordSize + i] = recordByte(r, i);
    }
    writeWholeFile(name, content);
    const std::int32_t handle = kernelOpen(name.c_str(), openReadOnly, openReadPermission, 0);
    ASSERT_GE(handle, 0);
    constexpr int readers = 4;
    std::vector<std::vector<std::size_t>> got(readers);
    std::atomic<int> failures{0};
    runThreads(readers, [&](int t) {
        for (;;) {
            std::uint8_t record[recordSize] = {};
            const std::int32_t n = kernelRead(handle, record, recordSize, 0);
            // 0 is the end of the file. An error or a short read fails the length test below
            // instead, which ends the thread rather than looping on.
            if (n == 0) return;
            // Rebuilds the number from the first two bytes: 0x23 and 0x01 give 0x0123. Every later
            // pair must then repeat it, so a record joined from two different ones fails.
            const std::size_t r = record[0] | record[1] << 8;
            bool whole = n == static_cast<std::int32_t>(recordSize);
            for (std::size_t i = 0; whole && i < recordSize; ++i) whole = record[i] == recordByte(r, i);
            if (!whole) {
                ++failures;
                return;
            }
            got[t].push_back(r);
        }
    });
    EXPECT_EQ(kernelClose(handle, 0), 0);
    EXPECT_EQ(failures.load(), 0);
    std::vector<std::size_t> all;
    for (const auto& mine : got) {
        // Sorted order alone would let a repeated record pass; the merged check below catches
        // that.
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
        all.insert(all.end(), mine.begin(), mine.end());
    }
    // Once merged and sorted, the numbers must be exactly 0 to records - 1, which rules out both a
    // lost record and one delivered twice.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), records);
    for (std::size_t r = 0; r < records; ++r) ASSERT_EQ(all[r], r);
}

TEST(KernelConcurrency, CloseWhileAnotherThreadReadsEndsItsReadsCleanly)
{
    TempDir dir;
    const std::string name = dir.file("source.bin");
    const Bytes content = patternBytes(4 * 1024 * 1024);
    writeWholeFile(name, content);
    const std::int32_t handle = kernelOpen(name.c_str(), openReadOnly, 0, 0);
    ASSERT_GE(handle, 0);
    std::atomic<std::size_t> delivered{0};
    std::atomic<bool> wrongByte{false};
    std::atomic<std::int32_t> lastResult{0};
    // Ends the main thread's wait if the reader stops before 1000 bytes, which would otherwise
    // spin forever.
    std::atomic<bool> finished{false};
    std::thread reader([&] {
        // The read that loses the race with the close is on a handle no longer open.
        const ContractChecksOff outsideTheContract;
        std::size_t at = 0;
        for (;;) {
            std::uint8_t byte = 0;
            const std::int32_t n = kernelRead(handle, &byte, 1, 0);
            if (n != 1) {
                lastResult = n;
                finished = true;
                return;
            }
            // Compared before delivered goes up, so the count covers only bytes already checked.
            if (byte != content[at]) wrongByte = true;
            delivered = ++at;
        }
    });
    while (delivered.load() < 1000 && !finished.load()) std::this_thread::yield();
    // An EXPECT, not an ASSERT: returning from the test before the join would destroy a joinable
    // std::thread, which terminates the process.
    EXPECT_EQ(kernelClose(handle, 0), 0);
    reader.join();
    EXPECT_FALSE(wrongByte.load());
    // -1 once the close won; 0 only if the reader had already reached the end.
    EXPECT_EQ(lastResult.load(), delivered.load() == content.size() ? 0 : -1);
}

TEST(KernelConcurrency, StateValuesStayWithTheirThreads)
{
    constexpr int rounds = 1000;
    // The totals below are exact, so counts from earlier tests must go first.
    kernelTestResetCounters();
    std::atomic<int> mismatches{0};
    Rendezvous allSet(threadCount);
    runThreads(threadCount, [&](int t) {
        // 0x1000 to 0x1007: distinct per thread, and never the 0 a new thread starts with.
        const auto own = static_cast<std::uintptr_t>(0x1000 + t);
        if (kernelGetState() != 0) ++mismatches;  // a new thread starts at 0
        kernelSetState(own);
        allSet.arriveAndWait();
        // Starts at 1 because the get and set before the rendezvous are the first round. Each
        // thread thus makes 1000 of each, 8000 in total.
        for (int round = 1; round < rounds; ++round) {
            if (kernelGetState() != own) ++mismatches;
            kernelSetState(own);
        }
    });
    EXPECT_EQ(mismatches.load(), 0);
    const KernelCounters c = kernelCounters();
    EXPECT_EQ(c.stateSets, threadCount * rounds);
    EXPECT_EQ(c.stateGets, threadCount * rounds);
    // Which thread sets last is left to the scheduler, so only the range of values is checked.
    EXPECT_GE(c.lastStateSet, 0x1000u);
    EXPECT_LT(c.lastStateSet, 0x1000u + threadCount);
}

TEST(KernelConcurrency, InjectedFailuresStayOnTheirThreadAndBlocksAreCounted)
{
    constexpr int rounds = 2000;
    const std::int32_t before = kernelCounters().liveBlocks;
    std::atomic<int> wrong{0};
    Rendezvous ready(threadCount);
    runThreads(threadCount, [&](int t) {
        const bool starved = t % 2 == 0;
        // Even threads make all their later allocations fail, odd ones none. If the setting leaked
        // between threads, an odd thread would see null or an even one a block.
        if (starved) kernelTestFailAllocations(0, -1);
        ready.arriveAndWait();
        for (int round = 0; round < rounds; ++round) {
            void* block = round % 2 == 0 ? kernelAlloc(24) : kernelAllocZeroed(24, 0);
            if ((block == nullptr) != starved) ++wrong;
            if (block != nullptr) kernelFree(block);
        }
        kernelTestFailAllocations(0, 0);
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(kernelCounters().liveBlocks, before);
}

// Threads that open, read and close over and over, beside threads that call every handle the
// table may hold: a call on a handle that is closing, closed or opened again gets -1 or what the
// stream open at that moment gives, never a crash, and the table stays consistent. The calls of
// the onlookers move no position, so the openers' own reads stay exact.
TEST(KernelConcurrency, CallsOnHandlesThatOthersOpenAndCloseStayClean)
{
    TempDir dir;
    const std::string name = dir.file("shared.bin");
    const Bytes content = patternBytes(4096);
    writeWholeFile(name, content);
    constexpr int rounds = 300;
    constexpr int openers = 4;
    const std::int32_t before = kernelCounters().openHandles;
    // Keeps the onlookers running until the last opener is done. Openers only count a failure and
    // carry on, so each one reaches its decrement and the loop below ends.
    std::atomic<int> openersLeft{openers};
    std::atomic<int> failures{0};
    std::atomic<int> strayResults{0};
    runThreads(threadCount, [&](int t) {
        if (t < openers) {
            for (int round = 0; round < rounds; ++round) {
                const std::int32_t handle = kernelOpen(name.c_str(), openReadOnly, 0, 0);
                std::uint8_t bytes[16] = {};
                // The first read leaves the position at 16, so getting content[100] next proves
                // that the seek took effect and no onlooker moved the stream in between.
                if (handle < 0 || kernelRead(handle, bytes, 16, 0) != 16 ||
                    kernelSeek(handle, 100, 0, 0) != 100 || kernelRead(handle, bytes, 1, 0) != 1 ||
                    bytes[0] != content[100] || kernelClose(handle, 0) != 0) {
                    ++failures;
                }
            }
            --openersLeft;
            return;
        }
        // The onlookers call handles that are often not open.
        const ContractChecksOff outsideTheContract;
        while (openersLeft.load() > 0) {
            for (std::int32_t handle = 0; handle < 16; ++handle) {
                std::uint8_t byte = 0;
                // Asks for zero bytes, so even on an opener's live stream it consumes nothing: 0
                // if open, -1 if not.
                const std::int32_t n = kernelRead(handle, &byte, 0, 0);
                if (n != -1 && n != 0) ++strayResults;
                // Moves by 0 from the current position, which only reports it. The result is -1 or
                // a position within the 4096 bytes, such as an opener's 16 or 101.
                const std::int32_t at = kernelSeek(handle, 0, 1, 0);
                if (at < -1 || at > static_cast<std::int32_t>(content.size())) ++strayResults;
            }
        }
    });
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(strayResults.load(), 0);
    EXPECT_EQ(kernelCounters().openHandles, before);
}

}  // namespace
