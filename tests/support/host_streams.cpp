/*
 * Serves a host's stream functions from files held in memory and records every call with its
 * result. A HostStreams holds the files, the streams opened on them, the call list and the faults
 * a test asks for; the five recorded functions reach it through their user value, which points at
 * one of its tags. initHostStreams has to run first, as it fills those tags, and
 * installHostStreams then puts functions and tags into a context.
 */
#include "tests/support/host_streams.h"

#include <algorithm>
#include <cstring>

#include "abi/host_bitmap.h"
#include "abi/stream_open.h"

namespace {

constexpr std::int32_t firstHandle = 100;

// Finds the HostStreams behind a user value. A tag of another operation is only noted for the
// record and the call goes on, so user must point at a tag that initHostStreams filled.
HostStreams* ownerOf(std::uintptr_t user, StreamOperation operation, bool* rightUserValue)
{
    const auto* tag = reinterpret_cast<const StreamUserTag*>(user);
    *rightUserValue = tag->operation == operation;
    return tag->owner;
}

MemoryFile* findFile(HostStreams* streams, const std::string& name)
{
    for (MemoryFile& file : streams->files) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

// A handle is the stream's place in the list plus firstHandle, so 102 is index 2. The 64-bit
// subtraction keeps a very low handle from overflowing. Closed streams stay in the list, so their
// handles are not given out again, and they answer null here.
OpenMemoryStream* findStream(HostStreams* streams, std::int32_t handle)
{
    const std::int64_t index = std::int64_t{handle} - firstHandle;
    if (index < 0 || index >= static_cast<std::int64_t>(streams->streams.size())) return nullptr;
    OpenMemoryStream& stream = streams->streams[static_cast<std::size_t>(index)];
    return stream.open ? &stream : nullptr;
}

std::int32_t openStream(HostStreams* streams, std::size_t file, bool readable, bool writable)
{
    const auto handle = static_cast<std::int32_t>(firstHandle + streams->streams.size());
    streams->streams.push_back(OpenMemoryStream{handle, file, 0, readable, writable, true, false});
    return handle;
}

// Whether the call about to be recorded is the one a fault was asked for.
bool injectedFailureHits(const HostStreams* streams, StreamOperation operation, std::int32_t failAt)
{
    // Counts the earlier calls of this operation, refused ones included, plus the one at hand:
    // with failAt 3 and two reads recorded, this read fails. It must run before the call is
    // recorded, or the number would be one too high. Zero or less asks for no fault.
    if (failAt <= 0) return false;
    std::int32_t number = 1;
    for (const StreamCall& call : streams->calls) {
        if (call.operation == operation) ++number;
    }
    return number == failAt;
}

std::int32_t recordedOpen(const char* name, std::int32_t flags, std::int32_t mode, std::uintptr_t user)
{
    bool rightUserValue = false;
    HostStreams* streams = ownerOf(user, StreamOperation::Open, &rightUserValue);
    std::int32_t handle = -1;
    const std::int32_t access = flags & openAccessMask;
    const bool injected = injectedFailureHits(streams, StreamOperation::Open, streams->failOpenAt);
    // The refusals are settled before the file is looked up, so a refused open neither creates nor
    // empties a file.
    if (name != nullptr && access != openAccessMask && !streams->refuseOpens && !injected) {
        MemoryFile* file = findFile(streams, name);
        if (file == nullptr && (flags & openCreate) != 0) {
            streams->files.push_back(MemoryFile{name, {}});
            file = &streams->files.back();
        }
        if (file != nullptr) {
            if (openEmptiesExistingFile(flags)) file->bytes.clear();
            // Kept as an index because a later push_back may move the files and leave a pointer
            // dangling.
            const auto index = static_cast<std::size_t>(file - streams->files.data());
            handle = openStream(streams, index, access != openWriteOnly, access != openReadOnly);
        }
    }
    streams->calls.push_back(StreamCall{StreamOperation::Open, handle, flags, mode, handle, rightUserValue});
    return handle;
}

std::int32_t recordedRead(std::int32_t handle, void* buffer, std::int32_t count, std::uintptr_t user)
{
    bool rightUserValue = false;
    HostStreams* streams = ownerOf(user, StreamOperation::Read, &rightUserValue);
    std::int32_t result = -1;
    OpenMemoryStream* stream = findStream(streams, handle);
    if (stream != nullptr && stream->readable && count >= 0) {
        const std::vector<std::uint8_t>& bytes = streams->files[stream->file].bytes;
        std::int64_t available =
            std::max<std::int64_t>(0, static_cast<std::int64_t>(bytes.size()) - stream->position);
        // The failing read still hands over up to half of what was asked, say 5 of 10, and later
        // reads of this stream get 0 bytes. The fault thus looks like a short read, not like -1.
        if (injectedFailureHits(streams, StreamOperation::Read, streams->failReadAt)) {
            available = std::min<std::int64_t>(available, count / 2);
            stream->failed = true;
        } else if (stream->failed) {
            available = 0;
        }
        result = static_cast<std::int32_t>(std::min<std::int64_t>(count, available));
        if (result > 0) std::memcpy(buffer, bytes.data() + stream->position, static_cast<std::size_t>(result));
        stream->position += result;
    }
    streams->calls.push_back(StreamCall{StreamOperation::Read, handle, count, 0, result, rightUserValue});
    return result;
}

std::int32_t recordedWrite(std::int32_t handle, const void* buffer, std::int32_t count,
                           std::uintptr_t user)
{
    bool rightUserValue = false;
    HostStreams* streams = ownerOf(user, StreamOperation::Write, &rightUserValue);
    std::int32_t result = -1;
    OpenMemoryStream* stream = findStream(streams, handle);
    if (stream != nullptr && stream->writable && count >= 0) {
        std::int32_t accepted = count;
        // A negative budget means no limit. With 10 left, writes of 8 and 8 are taken as 8 and 2,
        // and later ones as 0.
        if (streams->writeBudget >= 0) {
            accepted = static_cast<std::int32_t>(std::min<std::int64_t>(count, streams->writeBudget));
            streams->writeBudget -= accepted;
        }
        if (injectedFailureHits(streams, StreamOperation::Write, streams->failWriteAt)) {
            accepted = std::min(accepted, count / 2);
            stream->failed = true;
        } else if (stream->failed) {
            accepted = 0;
        }
        std::vector<std::uint8_t>& bytes = streams->files[stream->file].bytes;
        const auto end = static_cast<std::size_t>(stream->position + accepted);
        // Grows the file only when the write ends past it; after a seek beyond the end, resize
        // fills the gap with zeros.
        if (bytes.size() < end) bytes.resize(end);
        if (accepted > 0) std::memcpy(bytes.data() + stream->position, buffer, static_cast<std::size_t>(accepted));
        stream->position += accepted;
        result = accepted;
    }
    streams->calls.push_back(StreamCall{StreamOperation::Write, handle, count, 0, result, rightUserValue});
    return result;
}

std::int32_t recordedSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin,
                          std::uintptr_t user)
{
    bool rightUserValue = false;
    HostStreams* streams = ownerOf(user, StreamOperation::Seek, &rightUserValue);
    std::int32_t result = -1;
    OpenMemoryStream* stream = findStream(streams, handle);
    // Once marked as failed, the stream moves 0 bytes in later reads and writes and answers -1 to
    // later seeks.
    if (stream != nullptr && injectedFailureHits(streams, StreamOperation::Seek, streams->failSeekAt)) {
        stream->failed = true;
    } else if (stream != nullptr && origin >= 0 && origin <= 2 && !streams->refuseSeeks && !stream->failed) {
        // Origin 0 counts from the start, 1 from the current position, 2 from the end: with 10
        // bytes, origin 2 and offset -3 give 7. A result outside 0 to largestHostSize leaves the
        // position alone.
        const std::int64_t base = origin == 0   ? 0
                                  : origin == 1 ? stream->position
                                                : static_cast<std::int64_t>(streams->files[stream->file].bytes.size());
        const std::int64_t position = base + offset;
        if (position >= 0 && position <= largestHostSize) {
            stream->position = position;
            result = static_cast<std::int32_t>(position);
        }
    }
    streams->calls.push_back(StreamCall{StreamOperation::Seek, handle, offset, origin, result, rightUserValue});
    return result;
}

std::int32_t recordedClose(std::int32_t handle, std::uintptr_t user)
{
    bool rightUserValue = false;
    HostStreams* streams = ownerOf(user, StreamOperation::Close, &rightUserValue);
    std::int32_t result = -1;
    OpenMemoryStream* stream = findStream(streams, handle);
    if (stream != nullptr) {
        // Closed even when the close is made to fail, so a second close of the handle finds no
        // stream and answers -1.
        stream->open = false;
        result = injectedFailureHits(streams, StreamOperation::Close, streams->failCloseAt) ? -1 : 0;
    }
    streams->calls.push_back(StreamCall{StreamOperation::Close, handle, 0, 0, result, rightUserValue});
    return result;
}

}  // namespace

// The tags point back at this object, so it must stay at its address afterwards. The order here
// has to match the tag numbers in installHostStreams, from 0 for open to 4 for close.
void initHostStreams(HostStreams* streams)
{
    const StreamOperation operations[] = {StreamOperation::Open, StreamOperation::Read,
                                          StreamOperation::Write, StreamOperation::Seek,
                                          StreamOperation::Close};
    for (int i = 0; i < 5; ++i) streams->tags[i] = StreamUserTag{streams, operations[i]};
}

void installHostStreams(HostStreams* streams, RuntimeContext* context)
{
    StreamTable& table = context->streams;
    table.openFunction = recordedOpen;
    table.readFunction = recordedRead;
    table.writeFunction = recordedWrite;
    table.seekFunction = recordedSeek;
    table.closeFunction = recordedClose;
    table.openUserValue = reinterpret_cast<std::uintptr_t>(&streams->tags[0]);
    table.readUserValue = reinterpret_cast<std::uintptr_t>(&streams->tags[1]);
    table.writeUserValue = reinterpret_cast<std::uintptr_t>(&streams->tags[2]);
    table.seekUserValue = reinterpret_cast<std::uintptr_t>(&streams->tags[3]);
    table.closeUserValue = reinterpret_cast<std::uintptr_t>(&streams->tags[4]);
}

// Replacing the bytes keeps the file's index, so streams already open on it go on with the new
// content at their old position.
void putMemoryFile(HostStreams* streams, const std::string& name, std::vector<std::uint8_t> bytes)
{
    MemoryFile* file = findFile(streams, name);
    if (file != nullptr) {
        file->bytes = std::move(bytes);
    } else {
        streams->files.push_back(MemoryFile{name, std::move(bytes)});
    }
}

void putMemoryFile(HostStreams* streams, const std::string& name, const std::string& bytes)
{
    putMemoryFile(streams, name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

const std::vector<std::uint8_t>* memoryFileBytes(const HostStreams& streams, const std::string& name)
{
    for (const MemoryFile& file : streams.files) {
        if (file.name == name) return &file.bytes;
    }
    return nullptr;
}

// Opens for reading without adding to the recorded calls, so the numbering of injected faults does
// not shift. The handle comes from the same sequence as the others.
std::int32_t openMemoryFileDirectly(HostStreams* streams, const std::string& name)
{
    MemoryFile* file = findFile(streams, name);
    if (file == nullptr) return -1;
    return openStream(streams, static_cast<std::size_t>(file - streams->files.data()), true, false);
}

// Sets the position without a seek's range check or record; an unknown or closed handle is
// ignored.
void positionMemoryStream(HostStreams* streams, std::int32_t handle, std::int64_t position)
{
    OpenMemoryStream* stream = findStream(streams, handle);
    if (stream != nullptr) stream->position = position;
}
