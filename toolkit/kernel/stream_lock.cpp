/*
 * Puts contending threads to sleep and passes the lock on through a count of releases.
 */
#include "toolkit/kernel/stream_lock.h"

namespace imgkernel {

void StreamLock::waitForHandOver()
{
    std::unique_lock<std::mutex> guard(handOverLock);
    // The count keeps a hand-over made before this wait from being lost.
    handedOver.wait(guard, [this] { return handOvers > 0; });
    --handOvers;
}

void StreamLock::handOver()
{
    {
        std::lock_guard<std::mutex> guard(handOverLock);
        ++handOvers;
    }
    handedOver.notify_one();
}

}  // namespace imgkernel
