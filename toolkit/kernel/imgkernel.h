// The imaging kernel stand-in's public header: what the host and the tests use beside the
// operations the module imports (abi/kernel.h).
#pragma once

#include <cstdint>

#include "abi/host_bitmap.h"
#include "abi/kernel.h"

// The kernel's bitmap record. The host allocates it; it begins with the module's HostBitmap
// fields at their offsets, so a HostBitmap* handed to the module is one of these.
struct KernelBitmap {
    HostBitmap bitmap;
    PaletteEntry palette[256];
};

// What the kernel has been asked to do, for tests. The counts are process-wide.
struct KernelCounters {
    std::int32_t liveBlocks;       // blocks allocated and not yet freed (as kernelTestLiveBlocks)
    std::int32_t startups;         // kernelStartup calls
    std::int32_t stateGets;        // kernelGetState calls
    std::int32_t stateSets;        // kernelSetState calls
    std::uintptr_t lastStateSet;   // the value of the latest kernelSetState
    std::int32_t openHandles;      // streams opened and not yet closed
};

extern "C" {
// Ordinal 200, for the host: the size a live block of either allocator was asked for (0 for a
// block of size 0, which still holds one byte), or -1 for anything that is no live block (null,
// a freed block, an address inside a block or from elsewhere), which is an answer, not a contract
// violation. The host holds a strip buffer the module hands it to this before it copies rows out.
// Not one of the module's imports (1 to 13).
KERNEL_API std::int32_t kernelBlockSize(const void* block);

// Ordinal 100.
KERNEL_API void kernelTestCounters(KernelCounters* counters);
// Ordinal 101: sets every count back to 0 (liveBlocks and openHandles are kept: they describe
// what exists, not what was called).
KERNEL_API void kernelTestResetCounters(void);
// Ordinal 102: on the calling thread, after `skip` more allocations succeed, the next `count`
// allocations (of either allocator) give null; a count of -1 fails every later one. A count of 0
// turns the failures off.
KERNEL_API void kernelTestFailAllocations(std::int32_t skip, std::int32_t count);
// Ordinal 103: on the calling thread, every kernelAlloc block is filled with the byte `fill`, as
// a heap's old contents would be; -1 turns it off.
KERNEL_API void kernelTestFillAllocations(std::int32_t fill);
// Ordinal 104: on the calling thread, 0 turns the contract checks off, so that a call outside the
// contract gets the kernel's refusal (null, 0 or -1, or nothing freed) instead of stopping the
// process; any other value turns them on again. Only tests of those answers use it.
KERNEL_API void kernelTestContractChecks(std::int32_t on);
// Ordinal 105: the blocks of either allocator that are live, process-wide.
KERNEL_API std::int32_t kernelTestLiveBlocks(void);
// Ordinal 106: on the calling thread, after `skip` more system writes of the default streams go
// through, the next `count` are refused as a full disk refuses them, with nothing written; a count
// of -1 refuses every later one, and a count of 0 turns the refusals off. The buffered bytes go
// out at a flush, so this is how a test makes a flush, and with it a close, fail.
KERNEL_API void kernelTestRefuseWrites(std::int32_t skip, std::int32_t count);
}
