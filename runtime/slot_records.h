// The registry's records and the walks over them, for the registry's own operations. Every walk
// and change of these lists happens with registryLock held.
#pragma once

#include <cstdint>

#include "runtime/slot_registry.h"

struct SlotEntry {
    SlotEntry* prev;
    SlotEntry* next;
    std::uintptr_t value;
    std::uint32_t threadId;
};

struct ThreadSlot {
    ThreadSlot* prev;
    ThreadSlot* next;
    SlotEntry* firstEntry;
    SlotDestructor destructor;
};

// The key's record when the key is in the registry, else null. Keys are only compared with the
// registry's records, never followed, so a stale or made-up key is harmless.
ThreadSlot* slotContains(SlotKey key);
// The first of the key's entries that belongs to the calling thread, else null.
SlotEntry* slotFindEntry(ThreadSlot* slot);
