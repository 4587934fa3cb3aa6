#include <cinttypes>
#include <memory>
#include <mutex>
#include <new>

#include "toolkit/kernel/contract_check.h"
#include "toolkit/kernel/file_access.h"
#include "toolkit/kernel/imgkernel.h"
#include "toolkit/kernel/kernel_counters.h"
#include "toolkit/kernel/open_request.h"
#include "toolkit/kernel/stream_table.h"

using namespace imgkernel;

namespace {

// A handle that no open gave, or that was closed (by another thread too, before the lock was
// had): a C runtime's low-level calls stop the process on one. -1 where the check is off.
std::int32_t handleNotOpen(const char* call, std::int32_t handle)
{
    contractViolation(call, "handle %" PRId32 " is not open", handle);
    return -1;
}

// A count and a buffer that the call can serve: never a negative count, and a buffer for a
// positive one.
bool transferValid(const char* call, const void* buffer, std::int32_t count)
{
    if (count < 0) {
        contractViolation(call, "count %" PRId32 " is negative", count);
        return false;
    }
    if (count > 0 && buffer == nullptr) {
        contractViolation(call, "null buffer for %" PRId32 " bytes", count);
        return false;
    }
    return true;
}

// Runs `operation` on the open stream under its own lock.
template <typename Operation>
std::int32_t withStream(const char* call, std::int32_t handle, Operation operation)
{
    StreamSlot* const slot = findSlot(handle);
    if (slot == nullptr) return handleNotOpen(call, handle);
    std::lock_guard<StreamLock> guard(slot->lock);
    if (!slot->open) return handleNotOpen(call, handle);
    return operation(slot->stream);
}

}  // namespace

// The user value belongs to the caller's own stream functions; the kernel's ignore it.
std::int32_t kernelOpen(const char* name, std::int32_t flags, std::int32_t mode, std::uintptr_t)
{
    OpenRequest request;
    if (name == nullptr || !decodeOpenRequest(flags, mode, &request)) return -1;
    const int file = fileOpen(name, request);
    if (file < 0) return -1;
    const std::int32_t handle = reserveHandle();
    StreamSlot* const slot = handle >= 0 ? findSlot(handle) : nullptr;
    if (slot == nullptr) {
        if (handle >= 0) releaseHandle(handle);
        fileClose(file);
        return -1;
    }
    bool opened = false;
    {
        // Nobody else can open this slot: its handle is reserved until its close gives it back.
        std::lock_guard<StreamLock> guard(slot->lock);
        StreamBuffer buffer = std::move(slot->spareBuffer);
        if (!buffer) buffer = newStreamBuffer();
        if (buffer) {
            BufferedStream& stream = slot->stream;
            stream = BufferedStream{};
            stream.buffer = std::move(buffer);
            stream.file = file;
            stream.canRead = request.read;
            stream.canWrite = request.write;
            stream.append = request.append;
            slot->open = true;
            opened = true;
        }
    }
    if (!opened) {
        // Out of memory for the buffer: the handle was never open, so nobody else touches it.
        releaseHandle(handle);
        fileClose(file);
        return -1;
    }
    callCounts.openHandles.fetch_add(1);
    return handle;
}

std::int32_t kernelRead(std::int32_t handle, void* buffer, std::int32_t count, std::uintptr_t)
{
    if (!transferValid("kernelRead", buffer, count)) return -1;
    return withStream("kernelRead", handle, [&](BufferedStream& stream) {
        return readFromBuffer(stream, buffer, count) ? count : bufferedRead(stream, buffer, count);
    });
}

std::int32_t kernelWrite(std::int32_t handle, const void* buffer, std::int32_t count, std::uintptr_t)
{
    if (!transferValid("kernelWrite", buffer, count)) return -1;
    return withStream("kernelWrite", handle, [&](BufferedStream& stream) { return bufferedWrite(stream, buffer, count); });
}

std::int32_t kernelSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin, std::uintptr_t)
{
    return withStream("kernelSeek", handle, [&](BufferedStream& stream) { return bufferedSeek(stream, offset, origin); });
}

std::int32_t kernelClose(std::int32_t handle, std::uintptr_t)
{
    StreamSlot* const slot = findSlot(handle);
    if (slot == nullptr) return handleNotOpen("kernelClose", handle);
    StreamBuffer buffer;
    bool ok = false;
    {
        std::lock_guard<StreamLock> guard(slot->lock);
        if (!slot->open) return handleNotOpen("kernelClose", handle);
        slot->open = false;
        ok = bufferedClose(slot->stream);
        // Kept for the handle's next open, or freed outside the lock.
        if (slotKeepsBuffer(handle)) {
            slot->spareBuffer = std::move(slot->stream.buffer);
        } else {
            buffer = std::move(slot->stream.buffer);
        }
    }
    // Only once the slot is closed may a later open take the handle again.
    releaseHandle(handle);
    callCounts.openHandles.fetch_sub(1);
    return ok ? 0 : -1;
}
