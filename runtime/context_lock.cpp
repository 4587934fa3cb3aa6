#include "runtime/context_lock.h"

#include <atomic>

#include "platform/platform.h"
#include "runtime/module_state.h"

namespace {

// The thread that holds contextLock, 0 when none; only the holder sets it or reads its own id
// back, so a relaxed load tells a thread whether it holds the lock.
std::atomic<DWORD> holder{0};
// Nested takes by the holder; touched only while the lock is held.
int depth = 0;

}  // namespace

void takeContextLock()
{
    const DWORD self = GetCurrentThreadId();
    if (holder.load(std::memory_order_relaxed) == self) {
        ++depth;
        return;
    }
    takeSpinLock(&contextLock);
    holder.store(self, std::memory_order_relaxed);
    depth = 1;
}

void releaseContextLock()
{
    if (--depth > 0) return;
    holder.store(0, std::memory_order_relaxed);
    releaseSpinLock(&contextLock);
}
