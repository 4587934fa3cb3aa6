// Many threads through the loaded module while some of them cannot get memory: a thread whose
// context cannot be created works on the module's fallback context, whose empty stream table
// fails every call, and gets a failure code from each entry; a thread whose creation failed once
// gets its context on the next call. Nothing deadlocks, nothing leaks, and the threads with
// memory describe and load as usual.
#include <gtest/gtest.h>

#include <atomic>

#include "abi/host_records.h"
#include "filter/protocol.h"
#include "abi/kernel.h"
#include "tests/lifecycle/loaded_module_test.h"
#include "tests/lifecycle/thread_waves.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/host_image.h"
#include "toolkit/kernel/imgkernel.h"
#include "toolkit/host/protocol_check.h"

namespace {

// The kernel's streams as a host table of the thread's own.
RuntimeContext kernelStreamsContext()
{
    RuntimeContext host{};
    host.streams = hostStreamTable(nullptr);
    return host;
}

std::int32_t loadSample(const FilterEntries& entries, RuntimeContext* hostContext)
{
    HostImage image{};
    if (!allocateHostImage(&image, 3, 2, 8)) return -100;
    PageOptions pageOptions{};
    LoadRequest request{};
    request.fileName = lifecycleSampleFile();
    request.bitmap = &image.record.bitmap;
    request.stripCallback = hostStripCallback;
    request.callbackContext = reinterpret_cast<std::uintptr_t>(&image);
    request.hostContext = hostContext;
    request.pageOptions = &pageOptions;
    const std::int32_t result = hostCallLoad(entries.loadEntry, &request);
    if (result == Success && (image.deliveries.size() != 2 || image.pixels[0] != 0x40)) return -101;
    return result;
}

enum class Memory { Refused, FailsOnce, Plenty };

struct Outcome {
    std::int32_t describedWithHost;
    std::int32_t describedAlone;
    std::int32_t loadedWithHost;
    std::int32_t loadedAlone;
};

bool operator==(const Outcome& a, const Outcome& b)
{
    return a.describedWithHost == b.describedWithHost && a.describedAlone == b.describedAlone &&
           a.loadedWithHost == b.loadedWithHost && a.loadedAlone == b.loadedAlone;
}

class FaultyThreads : public LoadedModuleTest {};

TEST_F(FaultyThreads, ThreadsWithoutMemoryFailCleanlyBesideOthers)
{
    // Without a context: with the host's table the entries refuse (its streams are not in force);
    // without one, the fallback's empty table fails the reads and the open.
    const Outcome refused{Failure, ReadFailed, Failure, OpenFailed};
    const Outcome served{Success, Success, Success, Success};

    constexpr int threadsPerWave = 12;
    constexpr int waves = 4;
    constexpr int roundsPerThread = 4;
    std::atomic<int> wrongOutcomes{0};
    std::atomic<int> wrongFirstCalls{0};
    runOverlappingWaves(waves, threadsPerWave, [&](int t) {
        const Memory memory = t % 3 == 0 ? Memory::Refused : t % 3 == 1 ? Memory::FailsOnce : Memory::Plenty;
        // A thread's context takes two allocations, its record and its registry entry (the
        // registry's key a third while no other context lives); the one that fails is each of
        // the two in turn.
        if (memory == Memory::Refused) kernelTestFailAllocations(0, -1);
        if (memory == Memory::FailsOnce) kernelTestFailAllocations((t / 3) % 2, 1);
        RuntimeContext host = kernelStreamsContext();
        if (memory == Memory::FailsOnce) {
            FileInfo fileInfo{};
            if (describeSample(module.entries, &host, &fileInfo) != Failure) ++wrongFirstCalls;
        }
        for (int round = 0; round < roundsPerThread; ++round) {
            FileInfo withHost{};
            FileInfo alone{};
            Outcome outcome{};
            outcome.describedWithHost = describeSample(module.entries, &host, &withHost);
            outcome.describedAlone = describeSample(module.entries, nullptr, &alone);
            outcome.loadedWithHost = loadSample(module.entries, &host);
            outcome.loadedAlone = loadSample(module.entries, nullptr);
            const Outcome& expected = memory == Memory::Refused ? refused : served;
            if (!(outcome == expected)) ++wrongOutcomes;
            if (memory != Memory::Refused && (withHost.width != 3 || alone.height != 2)) ++wrongOutcomes;
        }
        kernelTestFailAllocations(0, 0);
    });

    EXPECT_EQ(wrongOutcomes.load(), 0);
    EXPECT_EQ(wrongFirstCalls.load(), 0);
}

}  // namespace
