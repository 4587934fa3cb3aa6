#include "toolkit/kernel/block_registry.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

#include "toolkit/kernel/made_once.h"

namespace imgkernel {

namespace {

constexpr std::size_t shardCount = 64;
// How many of its latest releases a shard remembers: enough to tell a second free of a block
// just released from a free of a stray address, without a record that grows for ever.
constexpr std::size_t rememberedReleases = 64;

struct alignas(64) Shard {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::int32_t> live;  // address: size asked for
    std::uintptr_t released[rememberedReleases] = {};
    std::size_t nextRelease = 0;
};

struct Registry {
    Shard shards[shardCount];
    std::atomic<std::int32_t> liveCount{0};
};

// Never destroyed: threads and the module may still free blocks while the process exits.
std::atomic<Registry*> registryInstance{nullptr};

// The registry, made by the first allocation that finds memory for it; null while none has.
Registry* registry()
{
    return madeOnce(&registryInstance);
}

Shard& shardOf(Registry* registry, std::uintptr_t address)
{
    // Heap blocks are 8-byte aligned at least; the bits above tell neighbours apart.
    return registry->shards[(static_cast<std::uint32_t>(address >> 3) * 2654435761u) >> 26];
}

bool remembered(const Shard& shard, std::uintptr_t address)
{
    for (const std::uintptr_t released : shard.released) {
        if (released == address) return true;
    }
    return false;
}

}  // namespace

bool registerBlock(void* block, std::int32_t size)
{
    Registry* const blocks = registry();
    if (blocks == nullptr) return false;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    Shard& shard = shardOf(blocks, address);
    {
        std::lock_guard<std::mutex> guard(shard.lock);
        try {
            shard.live.insert_or_assign(address, size);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    blocks->liveCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

BlockRelease unregisterBlock(void* block)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    // No registry yet: no block was ever registered.
    Registry* const blocks = registryInstance.load(std::memory_order_acquire);
    if (address == 0 || blocks == nullptr) return BlockRelease::neverAllocated;
    Shard& shard = shardOf(blocks, address);
    {
        std::lock_guard<std::mutex> guard(shard.lock);
        if (shard.live.erase(address) == 0) {
            return remembered(shard, address) ? BlockRelease::alreadyReleased : BlockRelease::neverAllocated;
        }
        shard.released[shard.nextRelease] = address;
        shard.nextRelease = (shard.nextRelease + 1) % rememberedReleases;
    }
    blocks->liveCount.fetch_sub(1, std::memory_order_relaxed);
    return BlockRelease::released;
}

std::int32_t registeredSize(const void* block)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    // No registry yet: no block was ever registered.
    Registry* const blocks = registryInstance.load(std::memory_order_acquire);
    if (address == 0 || blocks == nullptr) return -1;
    Shard& shard = shardOf(blocks, address);
    std::lock_guard<std::mutex> guard(shard.lock);
    const auto found = shard.live.find(address);
    return found == shard.live.end() ? -1 : found->second;
}

std::int32_t liveBlockCount()
{
    const Registry* const blocks = registryInstance.load(std::memory_order_acquire);
    return blocks == nullptr ? 0 : blocks->liveCount.load(std::memory_order_relaxed);
}

}  // namespace imgkernel
