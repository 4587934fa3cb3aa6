// The kernel makes its tables on first use, from the heap. When the heap refuses the first
// allocation a thread makes through the module, the kernel answers as its C callers expect (null,
// -1) instead of throwing: the module holds both of its locks across that allocation, and an
// exception would carry the thread out with the locks taken. The thread's next call, or its end,
// then waits on itself, and every other thread waits for ever on the first.
//
// A program of its own, so that no earlier test has made the kernel's tables. The heap's
// refusal is this program's own operator new, which the kernel's library calls on Linux; a
// Windows DLL has its own, so the program is built for Linux only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "abi/host_records.h"
#include "filter/protocol.h"
#include "tests/lifecycle/loaded_module.h"
#include "toolkit/host/host_describe.h"

namespace {

// Set on a thread whose heap is to refuse every new.
thread_local bool heapRefused = false;

void* allocate(std::size_t size, std::size_t alignment)
{
    if (heapRefused) throw std::bad_alloc();
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        block = std::malloc(size == 0 ? 1 : size);
    } else if (posix_memalign(&block, alignment, size == 0 ? alignment : size) != 0) {
        block = nullptr;
    }
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(std::size_t size)
{
    return allocate(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}

namespace {

RuntimeContext kernelStreamsContext()
{
    RuntimeContext host{};
    host.streams = hostStreamTable(nullptr);
    return host;
}

// fltInfo on the sample, opened before the heap refuses, so that the module's own allocation is
// the first the heap refuses. The module's answer; -100 when something was thrown through it.
std::int32_t describeWithRefusedHeap(const FilterEntries& entries, bool refused)
{
    RuntimeContext host = kernelStreamsContext();
    const std::int32_t handle =
        host.streams.openFunction(lifecycleSampleFile(), 0, 0x100, host.streams.openUserValue);
    if (handle == -1) return -101;
    FileInfo fileInfo{};
    std::int32_t result = -100;
    heapRefused = refused;
    try {
        result = hostDescribeOpenFile(entries, handle, &host, &fileInfo);
    } catch (...) {
    }
    heapRefused = false;
    host.streams.closeFunction(handle, host.streams.closeUserValue);
    return result;
}

TEST(FirstAllocationRefused, TheModuleAnswersAndOtherThreadsCarryOn)
{
    LoadedModule module{};
    std::string error;
    ASSERT_TRUE(loadModule(defaultModulePath(), &module, &error)) << error;

    std::int32_t refusedResult = 0;
    std::thread refusedThread([&] { refusedResult = describeWithRefusedHeap(module.entries, true); });
    refusedThread.join();
    // No context, no import: the entry refuses, and nothing is thrown through it.
    EXPECT_NE(refusedResult, -100);
    EXPECT_NE(refusedResult, Success);

    // A hang here holds no test of its own to time out: the thread spins on a lock that an ended
    // thread took. The watchdog ends the program within seconds instead.
    std::atomic<bool> done{false};
    std::int32_t laterResult = 0;
    std::thread laterThread([&] {
        laterResult = describeWithRefusedHeap(module.entries, false);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!done) {
        std::fputs("FirstAllocationRefused: a later thread waits for ever on the module's locks\n", stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    laterThread.join();
    EXPECT_EQ(laterResult, Success);
    // A thread like the first, with memory now, gets its context.
    std::int32_t againResult = 0;
    std::thread again([&] { againResult = describeWithRefusedHeap(module.entries, false); });
    again.join();
    EXPECT_EQ(againResult, Success);
    unloadModule(&module);
}

}  // namespace
