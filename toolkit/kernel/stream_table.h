// The open streams by handle. A handle names a slot of a table that only grows, so finding a
// handle's slot takes no lock and copies no reference: a slot, once made, lives as long as the
// process. The table's lock is held only to hand out or give back a handle; each slot has its
// own for the I/O, so threads on different handles do not wait on each other.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/kernel/buffered_stream.h"
#include "toolkit/kernel/stream_lock.h"

namespace imgkernel {

// A cache line or more to itself: threads on neighbouring handles would otherwise take turns at
// one line for every lock and every position they update.
struct alignas(64) StreamSlot {
    StreamLock lock;    // held for every operation on the stream, open and close included
    bool open = false;  // under `lock`: the slot holds an open stream
    BufferedStream stream;
    // Under `lock`: the buffer of the last stream closed in this slot, for the next open of the
    // handle, so that a host opening file after file does not get (and fault in) fresh memory
    // every time. Only the 32 lowest handles keep one (slotKeepsBuffer).
    StreamBuffer spareBuffer;
};

// Whether a closed stream's slot keeps its buffer: the few handles a host uses again and again
// do; a host that once held thousands of streams at once gets their memory back.
bool slotKeepsBuffer(std::int32_t handle);

// Reserves the lowest free handle (never negative), or -1 when the table is full or out of
// memory. The slot is not open yet: the caller fills its stream and sets `open` under its lock.
std::int32_t reserveHandle();
// Gives a handle whose slot is no longer open back for later opens.
void releaseHandle(std::int32_t handle);
// The handle's slot, open or not; null for a handle that no open ever reserved. Lock-free: a
// call racing a close finds the slot closed once it holds the slot's lock.
StreamSlot* findSlot(std::int32_t handle);

}  // namespace imgkernel
