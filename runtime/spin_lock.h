// A lock on a counter, 0 when free. It has no owner and is not re-entrant. A waiter spins on the
// counter and, every few dozen spins, gives up the rest of its time slice (the holder may be
// waiting for a processor), but never waits on a system object: the lock needs no creation and
// cannot fail, so it serves in DllMain and at a thread's end. Holders are not brief: the registry
// holds registryLock across the kernel allocations and frees of its records and across the
// destructors it runs, and contextLock is held across a context's creation (the kernel's start-up
// and allocations, the class registration) and its release.
#pragma once

#include "platform/platform.h"

struct SpinLock {
    volatile LONG count;
};

void takeSpinLock(SpinLock* lock);
void releaseSpinLock(SpinLock* lock);
