#include "toolkit/kernel/stream_table.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "toolkit/kernel/made_once.h"

namespace imgkernel {

namespace {

// Far more than a host keeps open; it bounds the damage a leaking caller can do. The slots come
// in blocks made on first use, so a host with a few streams holds a few slots.
constexpr std::size_t blockBits = 8;
constexpr std::size_t slotsPerBlock = std::size_t{1} << blockBits;
constexpr std::size_t blockCount = 256;
constexpr std::size_t maxHandles = slotsPerBlock * blockCount;

struct SlotBlock {
    StreamSlot slots[slotsPerBlock];
};

struct StreamTable {
    std::mutex lock;          // guards `taken` and the making of blocks
    std::vector<bool> taken;  // by handle: reserved, open or about to be
};

// Never destroyed: a host or module may still close its streams while the process exits.
std::atomic<StreamTable*> tableInstance{nullptr};

// The table, made by the first open that finds memory for it; null while none has: an open that
// finds no memory fails as a C caller expects, with -1.
StreamTable* table()
{
    return madeOnce(&tableInstance);
}

// The slots by handle, read by every operation on every stream. Null: not made yet; a block is
// never freed. Zero before any code runs and with nothing to destroy, so a lookup needs no guard
// of a first use; on a line of its own, away from the lines that opens and closes write.
alignas(64) std::atomic<SlotBlock*> slotBlocks[blockCount];

}  // namespace

std::int32_t reserveHandle()
{
    StreamTable* const made = table();
    if (made == nullptr) return -1;
    StreamTable& streams = *made;
    std::lock_guard<std::mutex> guard(streams.lock);
    std::size_t handle = 0;
    while (handle < streams.taken.size() && streams.taken[handle]) ++handle;
    if (handle >= maxHandles) return -1;
    std::atomic<SlotBlock*>& block = slotBlocks[handle >> blockBits];
    if (block.load(std::memory_order_relaxed) == nullptr) {
        SlotBlock* made = new (std::nothrow) SlotBlock;
        if (made == nullptr) return -1;
        // Release: a lookup that sees the block sees its slots constructed.
        block.store(made, std::memory_order_release);
    }
    try {
        if (handle == streams.taken.size()) streams.taken.push_back(true);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    streams.taken[handle] = true;
    return static_cast<std::int32_t>(handle);
}

void releaseHandle(std::int32_t handle)
{
    // No table yet: no handle was ever reserved.
    StreamTable* const made = tableInstance.load(std::memory_order_acquire);
    if (made == nullptr) return;
    StreamTable& streams = *made;
    std::lock_guard<std::mutex> guard(streams.lock);
    if (handle >= 0 && static_cast<std::size_t>(handle) < streams.taken.size()) {
        streams.taken[static_cast<std::size_t>(handle)] = false;
    }
}

bool slotKeepsBuffer(std::int32_t handle)
{
    return handle >= 0 && handle < 32;
}

StreamSlot* findSlot(std::int32_t handle)
{
    if (handle < 0 || static_cast<std::size_t>(handle) >= maxHandles) return nullptr;
    const std::size_t index = static_cast<std::size_t>(handle);
    SlotBlock* block = slotBlocks[index >> blockBits].load(std::memory_order_acquire);
    if (block == nullptr) return nullptr;
    return &block->slots[index & (slotsPerBlock - 1)];
}

}  // namespace imgkernel
