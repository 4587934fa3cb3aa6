// A buffered stream over one open file. Not thread-safe by itself: each open stream's own lock
// (stream_table.h) keeps its calls apart.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace imgkernel {

// Large enough that the file system takes each write in big pieces: written in 64 KiB pieces, a
// file reaches the page cache about a fifth slower, in 256 KiB pieces about a tenth.
constexpr std::int32_t streamBufferSize = 1024 * 1024;

// A stream's buffer starts on a cache line: the system copies file data into and out of
// misaligned memory several times slower.
struct StreamBufferRelease {
    void operator()(std::uint8_t* buffer) const noexcept;
};
using StreamBuffer = std::unique_ptr<std::uint8_t[], StreamBufferRelease>;
// streamBufferSize bytes, or null when they cannot be had.
StreamBuffer newStreamBuffer();

// What the buffer holds. The file's own offset follows from it:
//   empty:        the file offset is the logical position;
//   readAhead:    bytes [bufferOffset, bufferOffset + filled) of the file, the caller has had
//                 `cursor` of them; the file offset is bufferOffset + filled;
//   pendingWrite: `filled` bytes still to be written at bufferOffset; the file offset is
//                 bufferOffset.
enum class BufferUse { empty, readAhead, pendingWrite };

struct BufferedStream {
    int file = -1;
    bool canRead = false;
    bool canWrite = false;
    bool append = false;
    StreamBuffer buffer;  // streamBufferSize bytes
    BufferUse use = BufferUse::empty;
    std::int64_t bufferOffset = 0;
    std::int32_t filled = 0;
    std::int32_t cursor = 0;
    std::int64_t position = 0;  // where the caller's next read or write happens
    // Bytes that a write took into the buffer, and so counted as written, were refused by the
    // system when the buffer went out: the close must say so, whatever came after.
    bool lostWrites = false;
};

// The kernel's stream operations: counts and results as kernelRead, kernelWrite and kernelSeek
// report them.
std::int32_t bufferedRead(BufferedStream& stream, void* destination, std::int32_t count);
// Most reads of a header or a row are a few bytes that the buffer already holds: those are served
// here, in the caller's own code (true), and everything else is left to bufferedRead (false). A
// buffer read ahead holds no pending writes, and only a stream that can read has one.
inline bool readFromBuffer(BufferedStream& stream, void* destination, std::int32_t count)
{
    if (stream.use != BufferUse::readAhead || count <= 0 || count > stream.filled - stream.cursor ||
        destination == nullptr) {
        return false;
    }
    const std::uint8_t* from = stream.buffer.get() + stream.cursor;
    auto* out = static_cast<std::uint8_t*>(destination);
    if (count == 1) {
        *out = *from;
    } else {
        std::memcpy(out, from, static_cast<std::size_t>(count));
    }
    stream.cursor += count;
    stream.position += count;
    return true;
}
std::int32_t bufferedWrite(BufferedStream& stream, const void* source, std::int32_t count);
std::int32_t bufferedSeek(BufferedStream& stream, std::int32_t offset, std::int32_t origin);
// Writes what is pending and closes the file; false when either failed, or when bytes that an
// earlier write took never reached the file. The file is closed either way.
bool bufferedClose(BufferedStream& stream);

}  // namespace imgkernel
