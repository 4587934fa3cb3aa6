// A lock on a counter, 0 when free, that never sleeps or yields: it guards a few list links and
// counts, held for a handful of instructions. It has no owner and is not re-entrant.
#pragma once

#include "platform/platform.h"

struct SpinLock {
    volatile LONG count;
};

void takeSpinLock(SpinLock* lock);
void releaseSpinLock(SpinLock* lock);
