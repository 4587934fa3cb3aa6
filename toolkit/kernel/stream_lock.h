// The lock that keeps the calls on one open stream apart. A host nearly always streams a file on
// the thread that opened it, so the lock is built for the case where nobody else wants it: taking
// and giving it back cost one atomic operation each, with no call into the system. Two threads
// may still share a handle; the one that finds the lock held sleeps in the system until it is
// handed over, since the holder may be in a long read or write. Used through std::lock_guard.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace imgkernel {

struct StreamLock {
    void lock()
    {
        if (users.fetch_add(1, std::memory_order_acquire) != 0) waitForHandOver();
    }
    void unlock()
    {
        if (users.fetch_sub(1, std::memory_order_release) != 1) handOver();
    }

    // Threads that hold the lock or wait for it: 0 when free.
    std::atomic<std::int32_t> users{0};
    // Only for threads that found the lock held: each release that leaves a waiter behind hands
    // the lock to one of them.
    std::mutex handOverLock;
    std::condition_variable handedOver;
    std::int32_t handOvers = 0;  // under handOverLock: releases that no waiter has taken yet

private:
    void waitForHandOver();
    void handOver();
};

}  // namespace imgkernel
