/*
 * Builds a host stream table whose functions note their arguments in records owned by the test and
 * return fixed answers. The user value carries a record's address through the runtime as an
 * integer, and recordFor turns it back into a reference before the function fills in the rest.
 */
#include "tests/runtime/context_test_support.h"

#include "runtime/dll_main.h"

void releaseOwnContext()
{
    // Must run on the thread whose context is to go, since a thread detach concerns the calling
    // thread.
    DllMain(nullptr, DLL_THREAD_DETACH, nullptr);
}

namespace {

// `user` must be the address of a live RecordedCall; zero would be dereferenced. The count adds up
// over calls, while the other fields keep only the latest values.
RecordedCall& recordFor(std::uintptr_t user)
{
    RecordedCall& call = *reinterpret_cast<RecordedCall*>(user);
    ++call.calls;
    call.user = user;
    return call;
}

std::int32_t recordOpen(const char* name, std::int32_t flags, std::int32_t mode, std::uintptr_t user)
{
    RecordedCall& call = recordFor(user);
    // Only the pointer is kept, so the name must still exist when a test looks at it.
    call.name = name;
    call.first = flags;
    call.second = mode;
    return 42;
}

std::int32_t recordRead(std::int32_t handle, void* buffer, std::int32_t count, std::uintptr_t user)
{
    RecordedCall& call = recordFor(user);
    call.handle = handle;
    call.buffer = buffer;
    call.first = count;
    // One less than asked, so a 1-byte read answers 0; the buffer is never filled.
    return count - 1;
}

std::int32_t recordWrite(std::int32_t handle, const void* buffer, std::int32_t count,
                         std::uintptr_t user)
{
    RecordedCall& call = recordFor(user);
    call.handle = handle;
    call.buffer = buffer;
    call.first = count;
    return 7;
}

std::int32_t recordSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin,
                        std::uintptr_t user)
{
    RecordedCall& call = recordFor(user);
    call.handle = handle;
    call.first = offset;
    call.second = origin;
    return -5;
}

std::int32_t recordClose(std::int32_t handle, std::uintptr_t user)
{
    RecordedCall& call = recordFor(user);
    call.handle = handle;
    return 99;
}

}  // namespace

RuntimeContext recordingHostContext(RecordingStreams* streams, std::uintptr_t kernelState)
{
    // Value-initialised, so fields not set below are zero.
    RuntimeContext host{};
    host.streams.openFunction = recordOpen;
    host.streams.readFunction = recordRead;
    host.streams.writeFunction = recordWrite;
    host.streams.seekFunction = recordSeek;
    host.streams.closeFunction = recordClose;
    // These are addresses into `streams`, which must outlive every call made through the table.
    host.streams.openUserValue = reinterpret_cast<std::uintptr_t>(&streams->open);
    host.streams.readUserValue = reinterpret_cast<std::uintptr_t>(&streams->read);
    host.streams.writeUserValue = reinterpret_cast<std::uintptr_t>(&streams->write);
    host.streams.seekUserValue = reinterpret_cast<std::uintptr_t>(&streams->seek);
    host.streams.closeUserValue = reinterpret_cast<std::uintptr_t>(&streams->close);
    host.setting1 = 101;
    host.setting2 = 102;
    host.setting3 = 103;
    host.setting4 = 104;
    host.kernelState = kernelState;
    return host;
}
