// The Windows side of the module's own per-thread cache: thread-local storage slots, taken on
// first use, so that a module linked into a program works as well as a loaded one.
#include "platform/platform.h"

#include <atomic>

namespace {

// 0: not taken yet; 1: being taken; 2: taken; 3: the system had none to give.
LONG volatile slotsState = 0;
DWORD slots[platformThreadCacheSlots];

bool slotsReady()
{
    // Asked on every stream call: once the slots are taken, a plain read answers (a locked
    // exchange each time would cost more than the look-up it guards). x86 keeps reads in order;
    // the fence keeps the compiler from reading the slots before the state.
    if (slotsState == 2) {
        std::atomic_signal_fence(std::memory_order_acquire);
        return true;
    }
    LONG state = InterlockedCompareExchange(&slotsState, 1, 0);
    if (state == 0) {
        bool taken = true;
        for (DWORD& slot : slots) {
            slot = TlsAlloc();
            taken = taken && slot != TLS_OUT_OF_INDEXES;
        }
        InterlockedExchange(&slotsState, taken ? 2 : 3);
        return taken;
    }
    while (state == 1) state = InterlockedCompareExchange(&slotsState, 1, 1);
    return state == 2;
}

}  // namespace

PlatformThreadCache platformThreadCacheGet()
{
    PlatformThreadCache cache{};
    if (!slotsReady()) return cache;
    for (int i = 0; i < platformThreadCacheSlots; ++i) {
        cache.values[i] = reinterpret_cast<std::uintptr_t>(TlsGetValue(slots[i]));
    }
    return cache;
}

void platformThreadCacheSet(const PlatformThreadCache& cache)
{
    if (!slotsReady()) return;
    for (int i = 0; i < platformThreadCacheSlots; ++i) {
        TlsSetValue(slots[i], reinterpret_cast<void*>(cache.values[i]));
    }
}

void platformReleaseThreadCache()
{
    if (InterlockedCompareExchange(&slotsState, 0, 2) != 2) return;
    for (DWORD slot : slots) {
        if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
    }
}
