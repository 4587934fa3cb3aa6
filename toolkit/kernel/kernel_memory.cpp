#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "toolkit/kernel/block_registry.h"
#include "toolkit/kernel/contract_check.h"
#include "toolkit/kernel/imgkernel.h"
#include "toolkit/kernel/injected_faults.h"

namespace {

// The calling thread's planned allocation failures (kernelTestFailAllocations).
thread_local imgkernel::FailurePlan failurePlan;
// The byte every kernelAlloc block of the calling thread is filled with, or -1: as the heap gives it.
thread_local std::int32_t allocationFill = -1;

bool nextAllocationFails()
{
    return imgkernel::nextCallFails(&failurePlan);
}

// An image of width 0 still needs a distinct, freeable block.
std::size_t blockSize(std::int32_t size)
{
    return size == 0 ? 1 : static_cast<std::size_t>(size);
}

// A block the registry cannot hold goes back to the heap: a block it does not know could never
// be freed.
void* registered(void* block, std::int32_t size)
{
    if (block == nullptr || imgkernel::registerBlock(block, size)) return block;
    std::free(block);
    return nullptr;
}

bool negativeSize(std::int32_t size, const char* call)
{
    if (size >= 0) return false;
    imgkernel::contractViolation(call, "size %" PRId32 " is negative", size);
    return true;
}

}  // namespace

// A negative size is refused before the failure plan is consulted: it is no allocation at all.
void* kernelAlloc(std::int32_t size)
{
    if (negativeSize(size, "kernelAlloc") || nextAllocationFails()) return nullptr;
    void* block = std::malloc(blockSize(size));
    if (block != nullptr && allocationFill >= 0) std::memset(block, allocationFill, blockSize(size));
    return registered(block, size);
}

// The flags select nothing in this kernel: every block comes from the same heap.
void* kernelAllocZeroed(std::int32_t size, std::int32_t)
{
    if (negativeSize(size, "kernelAllocZeroed") || nextAllocationFails()) return nullptr;
    return registered(std::calloc(blockSize(size), 1), size);
}

// Only a live block goes back to the heap: whatever else the caller hands in stays untouched.
void kernelFree(void* block)
{
    const imgkernel::BlockRelease release = imgkernel::unregisterBlock(block);
    if (release == imgkernel::BlockRelease::released) {
        std::free(block);
        return;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    if (release == imgkernel::BlockRelease::alreadyReleased) {
        imgkernel::contractViolation("kernelFree", "block 0x%" PRIxPTR " was already released", address);
    } else {
        imgkernel::contractViolation("kernelFree", "block 0x%" PRIxPTR " was never allocated", address);
    }
}

std::int32_t kernelBlockSize(const void* block)
{
    return imgkernel::registeredSize(block);
}

void kernelTestFailAllocations(std::int32_t skip, std::int32_t count)
{
    failurePlan = imgkernel::failurePlanOf(skip, count);
}

void kernelTestFillAllocations(std::int32_t fill)
{
    allocationFill = fill < 0 ? -1 : (fill & 0xFF);
}
