#include "runtime/spin_lock.h"

#include <thread>

namespace {

// Spins before a waiting thread gives up the rest of its time slice. With more waiting threads
// than processors, the holder may be waiting for a processor itself.
constexpr int spinsBeforeYield = 64;

}  // namespace

void takeSpinLock(SpinLock* lock)
{
    // The increment that takes the counter from 0 to 1 wins; every other one is undone at once.
    // A loser tries again only once the counter reads 0: with many threads incrementing blindly
    // the counter would almost never pass through 1, and no thread would ever win.
    int spins = 0;
    while (InterlockedIncrement(&lock->count) != 1) {
        InterlockedDecrement(&lock->count);
        while (__atomic_load_n(&lock->count, __ATOMIC_RELAXED) != 0) {
            if (++spins >= spinsBeforeYield) {
                spins = 0;
                std::this_thread::yield();
            }
        }
    }
}

void releaseSpinLock(SpinLock* lock)
{
    InterlockedDecrement(&lock->count);
}
