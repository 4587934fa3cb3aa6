// The module's entry for the system's notifications. Loading does nothing but count: contexts are
// created lazily by the first call on each thread. A thread's end releases its context; an unload
// releases every context left.
#include "runtime/dll_main.h"

#include "runtime/context_lock.h"
#include "runtime/module_state.h"
#include "runtime/slot_registry.h"

namespace {

// contextLock first, then the registry's lock inside slotDetach: the order every other path
// takes them in. The contexts' destructor, run by the registry, nests its take on this thread.
void releaseValues(bool all)
{
    takeContextLock();
    slotDetach(all);
    releaseContextLock();
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        ++attachCount;
        break;
    case DLL_PROCESS_DETACH:
        // At process exit (reserved not null) other threads may have died holding a lock, or be
        // still running on their contexts: releasing then would hang the exit or pull contexts
        // from under running threads. Only an unload releases.
        if (--attachCount == 0 && reserved == nullptr) {
            releaseValues(true);
            platformReleaseThreadCache();
        }
        break;
    case DLL_THREAD_DETACH:
        releaseValues(false);
        break;
    default:
        break;
    }
    return 1;
}
