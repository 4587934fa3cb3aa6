#include "runtime/slot_registry.h"

#include "platform/platform.h"
#include "abi/kernel.h"
#include "runtime/module_state.h"
#include "runtime/slot_records.h"
#include "runtime/thread_detach.h"

ThreadSlot* slotContains(SlotKey key)
{
    for (ThreadSlot* slot = registryHead; slot != nullptr; slot = slot->next) {
        if (reinterpret_cast<SlotKey>(slot) == key) return slot;
    }
    return nullptr;
}

SlotEntry* slotFindEntry(ThreadSlot* slot)
{
    const std::uint32_t threadId = GetCurrentThreadId();
    for (SlotEntry* entry = slot->firstEntry; entry != nullptr; entry = entry->next) {
        if (entry->threadId == threadId) return entry;
    }
    return nullptr;
}

SlotKey slotCreate(SlotDestructor destructor) noexcept
{
    takeSpinLock(&registryLock);
    auto* slot = static_cast<ThreadSlot*>(kernelAllocZeroed(sizeof(ThreadSlot), 1));
    if (slot == nullptr) {
        releaseSpinLock(&registryLock);
        return noneKey;
    }
    slot->destructor = destructor;
    slot->next = registryHead;
    if (registryHead != nullptr) registryHead->prev = slot;
    registryHead = slot;
    releaseSpinLock(&registryLock);
    return reinterpret_cast<SlotKey>(slot);
}

std::int32_t slotSetValue(SlotKey key, std::uintptr_t value) noexcept
{
    // The thread's values are released when it ends, so its end is asked for before anything is
    // stored: a value whose release cannot be asked for is not stored at all. Its entry would
    // outlive the thread, and a later thread given the same identifier would take it for its own.
    if (!requestThreadDetach()) return 0;
    takeSpinLock(&registryLock);
    ThreadSlot* slot = registryHead != nullptr ? slotContains(key) : nullptr;
    if (slot == nullptr) {
        releaseSpinLock(&registryLock);
        return 0;
    }
    SlotEntry* entry = slotFindEntry(slot);
    if (entry == nullptr) {
        entry = static_cast<SlotEntry*>(kernelAllocZeroed(sizeof(SlotEntry), 1));
        if (entry == nullptr) {
            releaseSpinLock(&registryLock);
            return 0;
        }
        entry->next = slot->firstEntry;
        if (slot->firstEntry != nullptr) slot->firstEntry->prev = entry;
        slot->firstEntry = entry;
        entry->threadId = GetCurrentThreadId();
    }
    entry->value = value;
    releaseSpinLock(&registryLock);
    return 1;
}

std::uintptr_t slotGetValue(SlotKey key) noexcept
{
    takeSpinLock(&registryLock);
    std::uintptr_t value = 0;
    ThreadSlot* slot = registryHead != nullptr ? slotContains(key) : nullptr;
    if (slot != nullptr) {
        const SlotEntry* entry = slotFindEntry(slot);
        if (entry != nullptr) value = entry->value;
    }
    releaseSpinLock(&registryLock);
    return value;
}
