// The Windows side of the module's own per-thread cache: thread-local storage slots, taken on
// first use, so that a module linked into a program works as well as a loaded one.
#include "platform/platform.h"

namespace {

// 0: not taken yet; 1: being taken; 2: taken; 3: the system had none to give.
LONG volatile slotsState = 0;
DWORD slots[platformThreadCacheSlots];

bool slotsReady()
{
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

std::uintptr_t platformThreadCacheGet(int slot)
{
    if (!slotsReady()) return 0;
    return reinterpret_cast<std::uintptr_t>(TlsGetValue(slots[slot]));
}

void platformThreadCacheSet(int slot, std::uintptr_t value)
{
    if (slotsReady()) TlsSetValue(slots[slot], reinterpret_cast<void*>(value));
}

void platformReleaseThreadCache()
{
    if (InterlockedCompareExchange(&slotsState, 0, 2) != 2) return;
    for (DWORD slot : slots) {
        if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
    }
}
