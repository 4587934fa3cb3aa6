#include <memory>
#include <mutex>
#include <new>

#include "toolkit/kernel/file_access.h"
#include "toolkit/kernel/imgkernel.h"
#include "toolkit/kernel/kernel_counters.h"
#include "toolkit/kernel/open_request.h"
#include "toolkit/kernel/stream_table.h"

using namespace imgkernel;

namespace {

std::shared_ptr<OpenStream> newStream(int file, const OpenRequest& request)
{
    std::shared_ptr<OpenStream> entry;
    try {
        entry = std::make_shared<OpenStream>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    entry->stream.buffer.reset(new (std::nothrow) std::uint8_t[streamBufferSize]);
    if (!entry->stream.buffer) return nullptr;
    entry->stream.file = file;
    entry->stream.canRead = request.read;
    entry->stream.canWrite = request.write;
    entry->stream.append = request.append;
    return entry;
}

// Runs `operation` on the open stream under its own lock; -1 when the handle is not open, or was
// closed by another thread after it was found.
template <typename Operation>
std::int32_t withStream(std::int32_t handle, Operation operation)
{
    const std::shared_ptr<OpenStream> entry = findStream(handle);
    if (!entry) return -1;
    std::lock_guard<std::mutex> guard(entry->lock);
    if (entry->closed) return -1;
    return operation(entry->stream);
}

}  // namespace

// The user value belongs to the caller's own stream functions; the kernel's ignore it.
std::int32_t kernelOpen(const char* name, std::int32_t flags, std::int32_t mode, std::uintptr_t)
{
    OpenRequest request;
    if (name == nullptr || !decodeOpenRequest(flags, mode, &request)) return -1;
    const int file = fileOpen(name, request);
    if (file < 0) return -1;
    std::shared_ptr<OpenStream> entry = newStream(file, request);
    const std::int32_t handle = entry ? addStream(std::move(entry)) : -1;
    if (handle < 0) {
        fileClose(file);
        return -1;
    }
    callCounts.openHandles.fetch_add(1);
    return handle;
}

std::int32_t kernelRead(std::int32_t handle, void* buffer, std::int32_t count, std::uintptr_t)
{
    return withStream(handle, [&](BufferedStream& stream) { return bufferedRead(stream, buffer, count); });
}

std::int32_t kernelWrite(std::int32_t handle, const void* buffer, std::int32_t count, std::uintptr_t)
{
    return withStream(handle, [&](BufferedStream& stream) { return bufferedWrite(stream, buffer, count); });
}

std::int32_t kernelSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin, std::uintptr_t)
{
    return withStream(handle, [&](BufferedStream& stream) { return bufferedSeek(stream, offset, origin); });
}

std::int32_t kernelClose(std::int32_t handle, std::uintptr_t)
{
    const std::shared_ptr<OpenStream> entry = removeStream(handle);
    if (!entry) return -1;
    std::lock_guard<std::mutex> guard(entry->lock);
    entry->closed = true;
    const bool ok = bufferedClose(entry->stream);
    callCounts.openHandles.fetch_sub(1);
    return ok ? 0 : -1;
}
