// A host context of the host's own whose stream table hands every call on to the kernel's default
// streams, noting the failures the system gave and where the file stands. One per thread that
// calls the module: the counts are plain numbers, read by that thread only.
#pragma once

#include <cstdint>

#include "abi/runtime_context.h"

struct StreamCounts {
    std::int32_t failedReads;   // reads the system refused (an I/O error, not the end of the file)
    std::int32_t failedCloses;  // closes whose last flush the system refused (a full disk)
    std::int32_t failedWrites;  // writes not taken whole
    // The system's error number (errno) of the first write or close refused, for the message: a
    // full disk is ENOSPC. 0 when none was, or when the system gave no number.
    int writeError;
    std::int32_t failedOpens;
    // Whether the latest open that failed lacked memory: the system refused it for that (ENOMEM),
    // or refused nothing and the kernel's open failed by itself, for want of its stream buffer.
    bool openLackedMemory;
    // Where the last file opened stands, as its opens, seeks and reads moved it: after a load,
    // the end of what the module read.
    std::int64_t position;
};

// Zeroes `counts` and gives `context` the forwarding table, the counts as every user value, and
// the calling thread's kernel state. The counts must outlive the context's use.
void initForwardingContext(StreamCounts* counts, RuntimeContext* context);
