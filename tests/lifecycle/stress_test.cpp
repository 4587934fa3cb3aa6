/*
 * Runs overlapping waves of threads that describe one sample file through one loaded module, half
 * of them with a stream table of their own. Each function of such a table counts the call against
 * the table's owner and forwards it to the kernel. Threads add their findings to shared atomics,
 * which are checked once every wave has been joined; the fixture's teardown then compares blocks
 * and handles with their numbers at load.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "abi/kernel.h"
#include "tests/lifecycle/loaded_module_test.h"
#include "tests/lifecycle/thread_waves.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

// One thread's own stream table: the kernel's functions, counted per thread. Each user value
// points at the thread's counts, so a call that reached another thread's table shows as a count
// on the wrong thread.
struct ThreadStreams {
    std::thread::id owner;
    std::atomic<int> calls{0};
    std::atomic<int> foreignCalls{0};
};

ThreadStreams& countCall(std::uintptr_t user)
{
    auto& streams = *reinterpret_cast<ThreadStreams*>(user);
    ++streams.calls;
    if (streams.owner != std::this_thread::get_id()) ++streams.foreignCalls;
    return streams;
}

std::int32_t countedOpen(const char* name, std::int32_t flags, std::int32_t mode, std::uintptr_t user)
{
    // The user value stops here: it is a pointer only countCall can read, so the kernel gets 0.
    countCall(user);
    return kernelOpen(name, flags, mode, 0);
}

std::int32_t countedRead(std::int32_t handle, void* buffer, std::int32_t count, std::uintptr_t user)
{
    countCall(user);
    return kernelRead(handle, buffer, count, 0);
}

std::int32_t countedWrite(std::int32_t handle, const void* buffer, std::int32_t count, std::uintptr_t user)
{
    countCall(user);
    return kernelWrite(handle, buffer, count, 0);
}

std::int32_t countedSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin, std::uintptr_t user)
{
    countCall(user);
    return kernelSeek(handle, offset, origin, 0);
}

std::int32_t countedClose(std::int32_t handle, std::uintptr_t user)
{
    countCall(user);
    return kernelClose(handle, 0);
}

RuntimeContext hostContextFor(ThreadStreams* streams)
{
    RuntimeContext host{};
    const auto user = reinterpret_cast<std::uintptr_t>(streams);
    // All five user values are the same pointer, so whichever function is called, the count lands
    // in one ThreadStreams.
    host.streams = StreamTable{countedOpen, countedRead, countedWrite, countedSeek, countedClose,
                               user, user, user, user, user};
    return host;
}

class ModuleStress : public LoadedModuleTest {};

TEST_F(ModuleStress, ManyThreadsCreateImportAndEndWhileOthersDoTheSame)
{
    constexpr int threadsPerWave = 16;
    constexpr int waves = 4;
    constexpr int describesPerThread = 8;
    std::atomic<int> wrongResults{0};
    std::atomic<int> foreignCalls{0};
    std::atomic<int> missingCalls{0};
    runOverlappingWaves(waves, threadsPerWave, [&](int t) {
        // The host context holds this local's address, so the counts must outlive every call made
        // through the table.
        ThreadStreams streams;
        streams.owner = std::this_thread::get_id();
        RuntimeContext host = hostContextFor(&streams);
        for (int i = 0; i < describesPerThread; ++i) {
            FileInfo fileInfo{};
            // Half the threads describe through the kernel's streams, the other half through
            // their own table.
            RuntimeContext* hostContext = (t % 2 == 0) ? &host : nullptr;
            const std::int32_t result = describeSample(module.entries, hostContext, &fileInfo);
            if (result != 1 || fileInfo.width != 3 || fileInfo.height != 2) ++wrongResults;
        }
        // A module that ignored the host's table would show no foreign calls either; this catches
        // it.
        if (t % 2 == 0 && streams.calls.load() == 0) ++missingCalls;
        foreignCalls += streams.foreignCalls.load();
    });

    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(foreignCalls.load(), 0);
    EXPECT_EQ(missingCalls.load(), 0);
}

}  // namespace
