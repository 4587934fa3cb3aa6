// What the fuzz programs share: a host whose stream table serves files held in memory, loads
// sized by the module's own description, and checks that stop the run with a message. Beside
// these, every entry call goes through the host's protocol checks and every kernel call through
// the kernel's contract checks, which stop the run the same way: no input may make the module
// step outside either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_records.h"
#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/host_streams.h"
#include "toolkit/kernel/imgkernel.h"

struct FuzzHost {
    HostStreams streams;
    RuntimeContext context;
    FilterEntries entries;
    std::int32_t liveBlocks;  // the kernel's live blocks once the host stands
};

// The one host of the process, its table installed and the thread's context made, so that
// every later call starts from the same kernel balance.
FuzzHost& fuzzHost();

// Every input ends with no kernel block live beyond the host's own.
void checkNoBlockLeft(const FuzzHost& host);

// Forgets every file, stream and recorded call, and puts `bytes` in memory as `name`.
void resetWithFile(FuzzHost& host, const std::string& name, const std::uint8_t* bytes, std::size_t size);

// Prints what went wrong, with the input's size, and aborts: libFuzzer keeps the input.
[[noreturn]] void fuzzFailure(const std::string& what);
inline void fuzzCheck(bool condition, const std::string& what)
{
    if (!condition) fuzzFailure(what);
}

KernelCounters kernelCounts();

// Every handle the table opened from call number `firstCall` on was closed exactly once, and
// nothing else was closed.
void checkHandlesClosed(const HostStreams& streams, std::size_t firstCall, const char* entry);

// fltInfo on a handle the host opened itself, closed afterwards; the module's result.
std::int32_t describeFile(FuzzHost& host, const std::string& name, FileInfo* fileInfo);

struct LoadOutcome {
    std::int32_t result;
    bool complete;  // every row of the described image is in the image
};

// Loads the described file into `image` as a host with bounded memory does: a row past
// maxRowBytes is loaded with the kernel refusing every allocation; more rows than maxRows (or
// than 8 MB hold) are stopped by the host's callback (answer 0) after the last row kept. Checks what every load must hold and
// answers the module's result.
LoadOutcome loadDescribed(FuzzHost& host, const std::string& name, std::int32_t described,
                          const FileInfo& fileInfo, HostImage* image, std::int64_t maxRowBytes,
                          std::int32_t maxRows);

// What the host's conversion hands the module at `bitsPerPixel`, row by row from the top.
std::vector<std::vector<std::uint8_t>> convertedRows(HostImage* image, std::int32_t bitsPerPixel);
