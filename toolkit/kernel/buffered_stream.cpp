#include "toolkit/kernel/buffered_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "toolkit/kernel/file_access.h"
#include "toolkit/kernel/injected_faults.h"

namespace imgkernel {

namespace {

constexpr std::align_val_t streamBufferAlignment{64};

void forgetBuffer(BufferedStream& stream)
{
    stream.use = BufferUse::empty;
    stream.filled = 0;
    stream.cursor = 0;
}

// Loops over short writes; `written` tells how much reached the file when it fails.
bool writeAll(int file, const std::uint8_t* data, std::int32_t count, std::int32_t* written)
{
    std::int32_t done = 0;
    while (done < count) {
        const std::int32_t n = writeRefusedForTest() ? -1 : fileWrite(file, data + done, count - done);
        // A regular file that accepts nothing is as stuck as one that reports an error.
        if (n <= 0) break;
        done += n;
    }
    *written = done;
    return done == count;
}

bool flushPendingWrites(BufferedStream& stream)
{
    if (stream.use != BufferUse::pendingWrite) return true;
    std::int32_t written = 0;
    const bool ok = writeAll(stream.file, stream.buffer.get(), stream.filled, &written);
    // What did not reach the file is lost; the position stays true to what did.
    stream.position = stream.bufferOffset + written;
    if (!ok) stream.lostWrites = true;
    forgetBuffer(stream);
    return ok;
}

// The file has run ahead of the caller by the unread part of the buffer: bring it back.
bool dropReadAhead(BufferedStream& stream)
{
    if (stream.use != BufferUse::readAhead) return true;
    if (stream.cursor != stream.filled &&
        fileSeek(stream.file, stream.position, SeekFrom::start) != stream.position) {
        return false;
    }
    forgetBuffer(stream);
    return true;
}

// Appended data goes to the end whatever the position was; the position follows it there.
bool moveToEndForAppend(BufferedStream& stream)
{
    if (!stream.append) return true;
    const std::int64_t end = fileSeek(stream.file, 0, SeekFrom::end);
    if (end < 0) return false;
    stream.position = end;
    return true;
}

std::int32_t partialResult(std::int32_t done, bool failed)
{
    return failed && done == 0 ? -1 : done;
}

}  // namespace

void StreamBufferRelease::operator()(std::uint8_t* buffer) const noexcept
{
    ::operator delete[](buffer, streamBufferAlignment);
}

StreamBuffer newStreamBuffer()
{
    return StreamBuffer(static_cast<std::uint8_t*>(
        ::operator new[](static_cast<std::size_t>(streamBufferSize), streamBufferAlignment, std::nothrow)));
}

std::int32_t bufferedRead(BufferedStream& stream, void* destination, std::int32_t count)
{
    if (readFromBuffer(stream, destination, count)) return count;
    if (!stream.canRead || count < 0 || (count > 0 && destination == nullptr)) return -1;
    if (count == 0) return 0;
    if (!flushPendingWrites(stream)) return -1;
    auto* out = static_cast<std::uint8_t*>(destination);
    std::int32_t delivered = 0;
    while (delivered < count) {
        if (stream.use == BufferUse::readAhead && stream.cursor < stream.filled) {
            const std::int32_t n = std::min(count - delivered, stream.filled - stream.cursor);
            std::memcpy(out + delivered, stream.buffer.get() + stream.cursor, static_cast<std::size_t>(n));
            stream.cursor += n;
            stream.position += n;
            delivered += n;
            continue;
        }
        // The buffer is used up, so the file offset is the logical position.
        forgetBuffer(stream);
        const std::int32_t remaining = count - delivered;
        if (remaining >= streamBufferSize) {
            // Copying through the buffer would gain nothing.
            const std::int32_t n = fileRead(stream.file, out + delivered, remaining);
            if (n <= 0) return partialResult(delivered, n < 0);
            stream.position += n;
            delivered += n;
            continue;
        }
        const std::int32_t n = fileRead(stream.file, stream.buffer.get(), streamBufferSize);
        if (n <= 0) return partialResult(delivered, n < 0);
        stream.use = BufferUse::readAhead;
        stream.bufferOffset = stream.position;
        stream.filled = n;
        stream.cursor = 0;
    }
    return delivered;
}

std::int32_t bufferedWrite(BufferedStream& stream, const void* source, std::int32_t count)
{
    if (!stream.canWrite || count < 0 || (count > 0 && source == nullptr)) return -1;
    if (count == 0) return 0;
    if (!dropReadAhead(stream)) return -1;
    const auto* in = static_cast<const std::uint8_t*>(source);
    const bool direct = count >= streamBufferSize;
    const bool fits = stream.use == BufferUse::pendingWrite && count <= streamBufferSize - stream.filled;
    if ((direct || !fits) && !flushPendingWrites(stream)) return -1;

    if (direct) {
        if (!moveToEndForAppend(stream)) return -1;
        std::int32_t written = 0;
        const bool ok = writeAll(stream.file, in, count, &written);
        stream.position += written;
        return partialResult(written, !ok);
    }
    if (stream.use == BufferUse::empty) {
        if (!moveToEndForAppend(stream)) return -1;
        stream.use = BufferUse::pendingWrite;
        stream.bufferOffset = stream.position;
        stream.filled = 0;
    }
    std::memcpy(stream.buffer.get() + stream.filled, in, static_cast<std::size_t>(count));
    stream.filled += count;
    stream.position += count;
    return count;
}

std::int32_t bufferedSeek(BufferedStream& stream, std::int32_t offset, std::int32_t origin)
{
    std::int64_t base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = stream.position; break;
    case 2: {
        base = fileSize(stream.file);
        if (base < 0) return -1;
        // Pending writes may already have carried the end further than the file knows.
        if (stream.use == BufferUse::pendingWrite) base = std::max(base, stream.position);
        break;
    }
    default: return -1;
    }
    const std::int64_t target = base + offset;
    if (target < 0 || target > std::numeric_limits<std::int32_t>::max()) return -1;

    // Within what was read ahead (its end included) the buffer stays valid.
    if (stream.use == BufferUse::readAhead && target >= stream.bufferOffset &&
        target <= stream.bufferOffset + stream.filled) {
        stream.cursor = static_cast<std::int32_t>(target - stream.bufferOffset);
        stream.position = target;
        return static_cast<std::int32_t>(target);
    }
    // With nothing buffered the file offset is the position already.
    if (stream.use == BufferUse::empty && target == stream.position) return static_cast<std::int32_t>(target);
    if (!flushPendingWrites(stream)) return -1;
    forgetBuffer(stream);
    if (fileSeek(stream.file, target, SeekFrom::start) != target) {
        // Keep the file offset at the unchanged position, as an empty buffer requires.
        fileSeek(stream.file, stream.position, SeekFrom::start);
        return -1;
    }
    stream.position = target;
    return static_cast<std::int32_t>(target);
}

bool bufferedClose(BufferedStream& stream)
{
    flushPendingWrites(stream);
    const bool closed = fileClose(stream.file);
    stream.file = -1;
    forgetBuffer(stream);
    return closed && !stream.lostWrites;
}

}  // namespace imgkernel
