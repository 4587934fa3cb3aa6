// The host's own stream table for tests: files held in memory, and a record of every call, so
// that read sizes, seeks and writes can be asserted. Each of the five functions gets its own user
// value; a call that arrives with another operation's value is marked in the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/runtime_context.h"

enum class StreamOperation : std::int32_t { Open, Read, Write, Seek, Close };

struct StreamCall {
    StreamOperation operation;
    std::int32_t handle;     // open: the handle answered
    std::int32_t argument;   // open: flags; read, write: count; seek: offset
    std::int32_t argument2;  // open: mode; seek: origin
    std::int32_t result;
    bool rightUserValue;     // the call carried the user value installed for its operation
};

struct HostStreams;

// What a user value points at: the streams it belongs to and the operation it was installed for.
struct StreamUserTag {
    HostStreams* owner;
    StreamOperation operation;
};

struct MemoryFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

struct OpenMemoryStream {
    std::int32_t handle;
    std::size_t file;   // index into HostStreams::files
    std::int64_t position;
    bool readable;
    bool writable;
    bool open;
    bool failed;  // an injected failure hit it: every later read, write and seek fails
};

// Lives where it was initialised: its user values point into it.
struct HostStreams {
    std::vector<MemoryFile> files;
    std::vector<OpenMemoryStream> streams;
    std::vector<StreamCall> calls;
    StreamUserTag tags[5];
    // Faults a test can ask for: every open refused; every seek refused; writes that stop short
    // once this many more bytes were written (-1: no limit).
    bool refuseOpens = false;
    bool refuseSeeks = false;
    std::int64_t writeBudget = -1;
    // Injected failures by call number, counted from 1 per operation among the recorded calls (so
    // from the latest clear of `calls`); 0: none. The open with that number answers -1. The read
    // with that number delivers half the bytes asked for (rounded down), the write takes half,
    // the seek answers -1 without moving; the stream it hit then stays failed, as after a real
    // end of file or on a dead device: every later read delivers 0 bytes, every later write
    // takes 0 and every later seek answers -1. Closing it still works. The close with that
    // number closes the stream but answers -1, as a close whose last bytes did not reach the file.
    std::int32_t failOpenAt = 0;
    std::int32_t failReadAt = 0;
    std::int32_t failWriteAt = 0;
    std::int32_t failSeekAt = 0;
    std::int32_t failCloseAt = 0;
};

void initHostStreams(HostStreams* streams);
// Puts the recording functions and their user values into the context's stream table.
void installHostStreams(HostStreams* streams, RuntimeContext* context);
// Adds (or replaces) a file in memory.
void putMemoryFile(HostStreams* streams, const std::string& name, std::vector<std::uint8_t> bytes);
void putMemoryFile(HostStreams* streams, const std::string& name, const std::string& bytes);
// The file's bytes, or null when there is no such file.
const std::vector<std::uint8_t>* memoryFileBytes(const HostStreams& streams, const std::string& name);
// Opens a file for reading as the host does for itself, outside the table: not recorded. -1 when
// there is no such file.
std::int32_t openMemoryFileDirectly(HostStreams* streams, const std::string& name);
// Moves an open stream's position, outside the table.
void positionMemoryStream(HostStreams* streams, std::int32_t handle, std::int64_t position);
