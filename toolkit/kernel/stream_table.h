// The open streams by handle. The table has one lock, held only to find, add or remove an entry;
// each stream has its own for the I/O, so threads on different handles do not wait on each other.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "toolkit/kernel/buffered_stream.h"

namespace imgkernel {

struct OpenStream {
    std::mutex lock;      // held for every operation on the stream
    bool closed = false;  // set under `lock` by the close, for calls that found the entry before it
    BufferedStream stream;
};

// The lowest free handle (never negative), or -1 when the table is full or out of memory.
std::int32_t addStream(std::shared_ptr<OpenStream> stream);
// Null for a handle that is not open.
std::shared_ptr<OpenStream> findStream(std::int32_t handle);
// Takes the stream out of the table; null for a handle that is not open.
std::shared_ptr<OpenStream> removeStream(std::int32_t handle);

}  // namespace imgkernel
