// Every block the kernel's allocators handed out and that is still live, with the size it was
// asked for, so that a free of anything else is seen for what it is and the host can learn how
// much a block the module hands it holds. The blocks are spread over shards by address, each under
// its own lock: threads that allocate at the same time seldom meet.
#pragma once

#include <cstdint>

namespace imgkernel {

// False when the registry cannot grow; the caller then gives the block back to the heap. `size`
// is what the allocation asked for (0 or more).
bool registerBlock(void* block, std::int32_t size);

enum class BlockRelease {
    released,         // the block was live; it is no longer
    neverAllocated,   // no allocation gave this address (null included)
    alreadyReleased,  // the block was released before and has not been handed out since
};

// Takes a block out of the registry.
BlockRelease unregisterBlock(void* block);

// The size a live block was asked for; -1 for any other address (null, freed, never handed out,
// or inside a block).
std::int32_t registeredSize(const void* block);

// Blocks registered and not yet released.
std::int32_t liveBlockCount();

}  // namespace imgkernel
