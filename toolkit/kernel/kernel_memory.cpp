#include <cstdlib>
#include <cstring>

#include "toolkit/kernel/imgkernel.h"
#include "toolkit/kernel/kernel_counters.h"

namespace {

// Injected failures belong to the thread that asked for them, so a test can starve its own
// allocations while other threads of the process carry on.
struct FailurePlan {
    std::int32_t skip = 0;   // allocations still to succeed before the failures start
    std::int32_t count = 0;  // failures still to come; negative: every later allocation fails
};

thread_local FailurePlan failurePlan;
// The byte every kernelAlloc block of the calling thread is filled with, or -1: as the heap gives it.
thread_local std::int32_t allocationFill = -1;

bool nextAllocationFails()
{
    FailurePlan& plan = failurePlan;
    if (plan.count == 0) return false;
    if (plan.skip > 0) {
        --plan.skip;
        return false;
    }
    if (plan.count > 0) --plan.count;
    return true;
}

// An image of width 0 still needs a distinct, freeable block.
std::size_t blockSize(std::int32_t size)
{
    return size == 0 ? 1 : static_cast<std::size_t>(size);
}

void* counted(void* block)
{
    if (block != nullptr) imgkernel::callCounts.liveBlocks.fetch_add(1);
    return block;
}

}  // namespace

// A negative size is refused before the failure plan is consulted: it is no allocation at all.
void* kernelAlloc(std::int32_t size)
{
    if (size < 0 || nextAllocationFails()) return nullptr;
    void* block = std::malloc(blockSize(size));
    if (block != nullptr && allocationFill >= 0) std::memset(block, allocationFill, blockSize(size));
    return counted(block);
}

// The flags select nothing in this kernel: every block comes from the same heap.
void* kernelAllocZeroed(std::int32_t size, std::int32_t)
{
    if (size < 0 || nextAllocationFails()) return nullptr;
    return counted(std::calloc(blockSize(size), 1));
}

void kernelFree(void* block)
{
    if (block == nullptr) return;
    std::free(block);
    imgkernel::callCounts.liveBlocks.fetch_sub(1);
}

void kernelTestFailAllocations(std::int32_t skip, std::int32_t count)
{
    failurePlan.skip = skip < 0 ? 0 : skip;
    failurePlan.count = count;
}

void kernelTestFillAllocations(std::int32_t fill)
{
    allocationFill = fill < 0 ? -1 : (fill & 0xFF);
}
