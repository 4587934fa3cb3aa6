// On Linux a thread's end reaches the module through a thread-specific key, which the thread
// asks for when it stores its first value. When the system has no room to note that request, the
// module stores no context for the thread: one stored anyway would never be released, and a
// later thread given the same identifier would find it as its own.
//
// glibc notes a key past the first 32 in an array of the thread's own, made at the thread's first
// pthread_setspecific of such a key with calloc; this program holds the first 32 keys before it
// loads the module, and its own calloc refuses that array on the thread the test says. The
// kernel's calloc asks for one-byte elements and is left alone. A sanitizer's runtime owns calloc,
// so the program is built for unsanitized Linux only.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "abi/host_records.h"
#include "filter/protocol.h"
#include "tests/lifecycle/loaded_module.h"
#include "tests/support/kernel_counters.h"
#include "toolkit/host/host_describe.h"

extern "C" void* __libc_calloc(std::size_t count, std::size_t size);

namespace {

thread_local bool arraysRefused = false;

}  // namespace

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    if (arraysRefused && size > 1) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

namespace {

constexpr unsigned keysInFirstArray = 32;

std::int32_t describeOnThread(const FilterEntries& entries, bool refused)
{
    std::int32_t result = -100;
    std::thread thread([&] {
        RuntimeContext host{};
        host.streams = hostStreamTable(nullptr);
        FileInfo fileInfo{};
        arraysRefused = refused;
        result = hostDescribeFile(entries, lifecycleSampleFile(), &host, &fileInfo);
        arraysRefused = false;
    });
    thread.join();
    return result;
}

TEST(ThreadEndRequestRefused, NoContextIsStoredAndNoneIsLeftBehind)
{
    // Every key below 32 taken, so that the module's thread-end key is one of the later ones.
    pthread_key_t key{};
    while (pthread_key_create(&key, nullptr) == 0 && key < keysInFirstArray - 1) {
    }
    ASSERT_GE(key, keysInFirstArray - 1);
    lifecycleSampleFile();
    LoadedModule module{};
    std::string error;
    ASSERT_TRUE(loadModule(defaultModulePath(), &module, &error)) << error;
    const std::int32_t blocksAtLoad = kernelCounters().liveBlocks;

    // No context for the thread: the entry refuses, and the thread's end leaves nothing.
    EXPECT_NE(describeOnThread(module.entries, true), Success);
    EXPECT_EQ(kernelCounters().liveBlocks, blocksAtLoad);
    // A thread whose request is noted gets its context, released at its end.
    EXPECT_EQ(describeOnThread(module.entries, false), Success);
    EXPECT_EQ(kernelCounters().liveBlocks, blocksAtLoad);
    unloadModule(&module);
}

}  // namespace
