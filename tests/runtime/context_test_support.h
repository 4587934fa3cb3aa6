// What the runtime tests share: releasing the calling thread's context between tests, the
// kernel's counters, and a host stream table that records every call.
#pragma once

#include <cstdint>

#include "runtime/context.h"
#include "tests/support/kernel_counters.h"
#include "toolkit/kernel/imgkernel.h"

// Releases the calling thread's context as its end does, through the module's thread detach.
void releaseOwnContext();

// One stream operation's latest call. Each table function receives the address of its own
// record as its user value, so a call that reaches the wrong function or carries the wrong user
// value shows in the record.
struct RecordedCall {
    std::int32_t calls;
    const char* name;
    std::int32_t handle;
    std::int32_t first;   // flags, count or offset
    std::int32_t second;  // mode or origin
    const void* buffer;
    std::uintptr_t user;
};

struct RecordingStreams {
    RecordedCall open;
    RecordedCall read;
    RecordedCall write;
    RecordedCall seek;
    RecordedCall close;
};

// A host context whose table records into `streams` and answers: open 42, read count - 1,
// write 7, seek -5, close 99. setting1 to setting4 are 101 to 104, kernelState `kernelState`.
RuntimeContext recordingHostContext(RecordingStreams* streams, std::uintptr_t kernelState);
