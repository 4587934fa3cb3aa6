#include "tools/pnmhost/files/held_file_streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "abi/kernel.h"
#include "abi/stream_open.h"
#include "tools/pnmhost/system/system_files.h"

namespace {

// A larger read goes straight into the caller's memory.
constexpr std::int32_t heldBufferSize = 64 * 1024;
// The first read of a file takes no more than a header usually needs, all that fltInfo reads:
// the system copies each byte it is asked for, and most files are described from a few dozen.
constexpr std::int32_t firstReadSize = 512;

HeldFileStreams& streamsOf(std::uintptr_t user)
{
    return *reinterpret_cast<HeldFileStreams*>(user);
}

bool isHeldHandle(const HeldFileStreams& streams, std::int32_t handle)
{
    return streams.open && handle == streams.file;
}

// One system read at the position: the bytes read, noting where the file ended and what the
// system refused.
std::int32_t readHeld(HeldFileStreams& streams, char* into, std::int32_t count)
{
    const std::int32_t done = readFileAt(streams.file, into, count, streams.position);
    if (done < 0) {
        ++streams.failedReads;
    } else if (done < count) {
        streams.end = streams.position + done;
    }
    return done;
}

std::int32_t heldOpen(const char* name, std::int32_t flags, std::int32_t, std::uintptr_t user)
{
    HeldFileStreams& streams = streamsOf(user);
    // Only the held file, only to read it, and once at a time: its one position is the handle's.
    if (streams.file < 0 || streams.open || name == nullptr || streams.name != name ||
        (flags & openAccessMask) != openReadOnly || openEmptiesExistingFile(flags)) {
        return -1;
    }
    streams.open = true;
    streams.position = 0;
    return streams.file;
}

std::int32_t heldRead(std::int32_t handle, void* buffer, std::int32_t count, std::uintptr_t user)
{
    HeldFileStreams& streams = streamsOf(user);
    if (!isHeldHandle(streams, handle) || count < 0 || (count > 0 && buffer == nullptr)) return -1;
    auto* out = static_cast<char*>(buffer);
    // The header is read a byte or two at a time, from what the buffer holds.
    const std::int64_t offset = streams.position - streams.bufferStart;
    if (offset >= 0 && count <= streams.filled - offset) {
        std::memcpy(out, streams.buffer.get() + offset, static_cast<std::size_t>(count));
        streams.position += count;
        return count;
    }
    std::int32_t delivered = 0;
    while (delivered < count) {
        const std::int64_t held = streams.bufferStart + streams.filled - streams.position;
        if (streams.position >= streams.bufferStart && held > 0) {
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count - delivered, held));
            std::memcpy(out + delivered, streams.buffer.get() + (streams.position - streams.bufferStart),
                        static_cast<std::size_t>(n));
            streams.position += n;
            delivered += n;
            continue;
        }
        const std::int32_t remaining = count - delivered;
        // Copying through the buffer would gain nothing.
        const bool direct = remaining >= heldBufferSize;
        const std::int32_t fill = streams.position == 0 ? firstReadSize : heldBufferSize;
        const std::int32_t n = direct ? readHeld(streams, out + delivered, remaining)
                                      : readHeld(streams, streams.buffer.get(), fill);
        // Nothing delivered and refused is a failure; at the end, what there was. The buffer
        // keeps what it held: the file's first bytes stay there for the header's fields.
        if (n < 0) return delivered == 0 ? -1 : delivered;
        if (n == 0) break;
        if (direct) {
            streams.position += n;
            delivered += n;
        } else {
            streams.bufferStart = streams.position;
            streams.filled = n;
        }
    }
    return delivered;
}

std::int32_t heldWrite(std::int32_t, const void*, std::int32_t, std::uintptr_t)
{
    return -1;
}

std::int32_t heldSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin, std::uintptr_t user)
{
    HeldFileStreams& streams = streamsOf(user);
    if (!isHeldHandle(streams, handle)) return -1;
    std::int64_t base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = streams.position; break;
    case 2: {
        FileStatus status;
        if (!openFileStatus(streams.file, &status)) return -1;
        base = status.size;
        break;
    }
    default: return -1;
    }
    // As the kernel's streams: no position before the start or past what the answer can say.
    const std::int64_t target = base + offset;
    if (target < 0 || target > std::numeric_limits<std::int32_t>::max()) return -1;
    streams.position = target;
    return static_cast<std::int32_t>(target);
}

std::int32_t heldClose(std::int32_t handle, std::uintptr_t user)
{
    HeldFileStreams& streams = streamsOf(user);
    if (!isHeldHandle(streams, handle)) return -1;
    streams.open = false;
    return 0;
}

}  // namespace

void initHeldFileContext(HeldFileStreams* streams, RuntimeContext* context)
{
    if (!streams->buffer) streams->buffer.reset(new char[heldBufferSize]);
    std::memset(context, 0, sizeof *context);
    const auto user = reinterpret_cast<std::uintptr_t>(streams);
    context->streams = StreamTable{heldOpen, heldRead, heldWrite, heldSeek, heldClose, user, user, user, user, user};
    context->kernelState = kernelGetState();
}

void holdFileForStreams(HeldFileStreams* streams, int file, const std::string& name)
{
    streams->file = file;
    streams->name = name;
    streams->open = false;
    streams->position = 0;
    streams->bufferStart = 0;
    streams->filled = 0;
    streams->end = -1;
    streams->failedReads = 0;
}

HeldFileStart heldFileStart(const HeldFileStreams& streams)
{
    if (streams.bufferStart != 0) return HeldFileStart{streams.buffer.get(), 0, false};
    return HeldFileStart{streams.buffer.get(), static_cast<std::size_t>(streams.filled), streams.end == streams.filled};
}
