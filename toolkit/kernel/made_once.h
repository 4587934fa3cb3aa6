// The kernel's tables are made by the first call that needs them and never destroyed: threads,
// the host and the module may still use them while the process exits. They are made without
// throwing, since the kernel's callers are C and the module calls it with its locks held: an
// exception would leave those locks taken by a thread that goes on, or ends, without them.
#pragma once

#include <atomic>
#include <new>

// The object `instance` holds, made here by whichever call comes first; null while no call has
// found memory for it (the next one tries again).
template <typename Made>
Made* madeOnce(std::atomic<Made*>* instance)
{
    Made* current = instance->load(std::memory_order_acquire);
    if (current != nullptr) return current;
    auto* made = new (std::nothrow) Made;
    if (made == nullptr) return nullptr;
    if (instance->compare_exchange_strong(current, made, std::memory_order_acq_rel)) return made;
    delete made;  // another thread's came first
    return current;
}
