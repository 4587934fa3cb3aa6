// A host context of pnmhost's own whose stream table reads the one file pnmhost holds open (a
// pinned IN, see pinned_input.h) rather than opening its name a second time: the table's open of
// the name it holds the file for hands back a handle on the held descriptor, and its close lets
// the handle go while the descriptor stays with its holder. Reads are buffered as the kernel's
// default streams are (a byte the buffer holds costs no system call) and start wherever the
// module's seeks put them, whatever the descriptor's own offset is, so a copy written to its end
// is read from its start. The buffer's first fill is the file's first bytes, from which pnmhost
// takes the header fields it shows instead of reading the file again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "abi/runtime_context.h"

struct HeldFileStreams {
    int file = -1;     // the held descriptor; -1 while none is
    std::string name;  // the one name the table's open serves
    bool open = false;
    std::int64_t position = 0;
    std::unique_ptr<char[]> buffer;
    std::int64_t bufferStart = 0;  // the file offset of the buffer's first byte
    std::int32_t filled = 0;       // the bytes the buffer holds from there
    std::int64_t end = -1;         // where a read found the file's end; -1 before one did
    std::int32_t failedReads = 0;  // reads the system refused (an I/O error, not the end)
};

// The first bytes of the held file, as the table read them: all it holds when `wholeFile`.
// No bytes when its reads began elsewhere or moved on past the first buffer.
struct HeldFileStart {
    const char* bytes;
    std::size_t count;
    bool wholeFile;
};

// Gives `context` the table over `streams`, with the calling thread's kernel state (the module
// hands that value to the kernel on every entry), and `streams` its buffer. `streams` must
// outlive the context's use; one per thread that calls the module.
void initHeldFileContext(HeldFileStreams* streams, RuntimeContext* context);
// From now on the table's open of `name` (and of nothing else) is a handle on `file`, read from
// its start; what the table read of the file before is forgotten.
void holdFileForStreams(HeldFileStreams* streams, int file, const std::string& name);
HeldFileStart heldFileStart(const HeldFileStreams& streams);
