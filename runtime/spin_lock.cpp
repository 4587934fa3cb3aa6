#include "runtime/spin_lock.h"

void takeSpinLock(SpinLock* lock)
{
    // The increment that takes the counter from 0 to 1 wins; every other one is undone at once.
    while (InterlockedIncrement(&lock->count) != 1) {
        InterlockedDecrement(&lock->count);
    }
}

void releaseSpinLock(SpinLock* lock)
{
    InterlockedDecrement(&lock->count);
}
