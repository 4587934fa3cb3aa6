/*
 * Passes each stream call to the kernel and returns its answer unchanged, noting failures and the
 * file position on the way. The address of one StreamCounts travels as the user value of all five
 * functions, and countsOf turns it back. The position belongs to those counts, not to a handle, so
 * reads from two open files add up in one number.
 */
#include "toolkit/host/forwarding_streams.h"

#include <cerrno>
#include <cstring>

#include "abi/kernel.h"

namespace {

StreamCounts& countsOf(std::uintptr_t user)
{
    return *reinterpret_cast<StreamCounts*>(user);
}

void noteWriteError(StreamCounts& counts)
{
    // The first number stays: ENOSPC from a write survives a later close failing with EIO. An
    // errno of 0 leaves the field open for a later failure.
    if (counts.writeError == 0) counts.writeError = errno;
}

std::int32_t forwardOpen(const char* name, std::int32_t flags, std::int32_t mode, std::uintptr_t user)
{
    // errno is left alone by calls that succeed: cleared first, it says afterwards whether the
    // system refused the open or the kernel failed by itself.
    errno = 0;
    const std::int32_t handle = kernelOpen(name, flags, mode, 0);
    if (handle != -1) countsOf(user).position = 0;
    if (handle == -1) {
        ++countsOf(user).failedOpens;
        countsOf(user).openLackedMemory = errno == 0 || errno == ENOMEM;
    }
    return handle;
}

std::int32_t forwardRead(std::int32_t handle, void* buffer, std::int32_t count, std::uintptr_t user)
{
    const std::int32_t done = kernelRead(handle, buffer, count, 0);
    // A read of 0 bytes changes neither the position nor the failure count.
    if (done > 0) countsOf(user).position += done;
    if (done < 0) ++countsOf(user).failedReads;
    return done;
}

std::int32_t forwardWrite(std::int32_t handle, const void* buffer, std::int32_t count, std::uintptr_t user)
{
    errno = 0;
    const std::int32_t done = kernelWrite(handle, buffer, count, 0);
    // A short write counts too: 100 bytes taken of 512 is one failure.
    if (done != count) {
        ++countsOf(user).failedWrites;
        noteWriteError(countsOf(user));
    }
    return done;
}

std::int32_t forwardSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin,
                         std::uintptr_t user)
{
    const std::int32_t reached = kernelSeek(handle, offset, origin, 0);
    if (reached >= 0) countsOf(user).position = reached;
    return reached;
}

std::int32_t forwardClose(std::int32_t handle, std::uintptr_t user)
{
    // Without this, a number left by an earlier call could be noted as the close's.
    errno = 0;
    const std::int32_t result = kernelClose(handle, 0);
    if (result == -1) {
        ++countsOf(user).failedCloses;
        noteWriteError(countsOf(user));
    }
    return result;
}

}  // namespace

void initForwardingContext(StreamCounts* counts, RuntimeContext* context)
{
    *counts = StreamCounts{};
    // Must come before the table is filled, or it would wipe it.
    std::memset(context, 0, sizeof *context);
    const auto user = reinterpret_cast<std::uintptr_t>(counts);
    context->streams = StreamTable{forwardOpen, forwardRead, forwardWrite, forwardSeek, forwardClose,
                                   user, user, user, user, user};
    // The module hands this value to the kernel on every entry: it must be the thread's own.
    context->kernelState = kernelGetState();
}
