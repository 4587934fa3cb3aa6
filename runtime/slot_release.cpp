// Releasing the registry's values: one key at a time, the calling thread's values when it ends,
// or everything when the module is unloaded. Every released value gets exactly one destructor call.
#include "platform/platform.h"
#include "abi/kernel.h"
#include "runtime/module_state.h"
#include "runtime/slot_records.h"
#include "runtime/slot_registry.h"

namespace {

// The caller holds registryLock. The record's own links stay as they were, and a newest key (prev
// null) moves registryHead on.
void unlinkSlot(ThreadSlot* slot)
{
    if (registryHead == slot) registryHead = slot->next;
    if (slot->prev != nullptr) slot->prev->next = slot->next;
    if (slot->next != nullptr) slot->next->prev = slot->prev;
}

void unlinkEntry(ThreadSlot* slot, SlotEntry* entry)
{
    if (slot->firstEntry == entry) slot->firstEntry = entry->next;
    if (entry->prev != nullptr) entry->prev->next = entry->next;
    if (entry->next != nullptr) entry->next->prev = entry->prev;
}

// The entry must already be out of any list that can still be walked, since it is freed here. A
// stored 0 reaches the destructor like any other value.
void releaseEntry(const ThreadSlot* slot, SlotEntry* entry)
{
    if (slot->destructor != nullptr) slot->destructor(entry->value);
    kernelFree(entry);
}

// Every entry of an unlinked key from the front, then the key itself.
void releaseSlot(ThreadSlot* slot)
{
    SlotEntry* entry = slot->firstEntry;
    while (entry != nullptr) {
        // Read before the release, which frees the entry and its links with it.
        SlotEntry* next = entry->next;
        releaseEntry(slot, entry);
        entry = next;
    }
    kernelFree(slot);
}

}  // namespace

std::int32_t slotDestroy(SlotKey key) noexcept
{
    takeSpinLock(&registryLock);
    ThreadSlot* slot = registryHead != nullptr ? slotContains(key) : nullptr;
    if (slot == nullptr) {
        releaseSpinLock(&registryLock);
        return 0;
    }
    unlinkSlot(slot);
    releaseSlot(slot);
    releaseSpinLock(&registryLock);
    return 1;
}

void slotDetach(bool all) noexcept
{
    takeSpinLock(&registryLock);
    if (all) {
        // slotCreate puts new keys at the front, so taking the head each round releases the newest
        // first.
        while (registryHead != nullptr) {
            ThreadSlot* slot = registryHead;
            registryHead = slot->next;
            if (registryHead != nullptr) registryHead->prev = nullptr;
            releaseSlot(slot);
        }
        releaseSpinLock(&registryLock);
        return;
    }
    const std::uint32_t threadId = GetCurrentThreadId();
    ThreadSlot* slot = registryHead;
    while (slot != nullptr) {
        // The successor is saved now because this key may be freed at the end of the round.
        ThreadSlot* nextSlot = slot->next;
        SlotEntry* entry = slot->firstEntry;
        while (entry != nullptr) {
            SlotEntry* nextEntry = entry->next;
            if (entry->threadId == threadId) {
                unlinkEntry(slot, entry);
                releaseEntry(slot, entry);
            }
            entry = nextEntry;
        }
        // A key that never held a value goes too. With entries of threads 7 and 9, the end of 7
        // leaves the key to 9, and the end of 9 frees it; slotSetValue then answers 0 for it.
        if (slot->firstEntry == nullptr) {
            unlinkSlot(slot);
            kernelFree(slot);
        }
        slot = nextSlot;
    }
    releaseSpinLock(&registryLock);
}
