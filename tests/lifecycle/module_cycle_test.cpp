#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tests/lifecycle/loaded_module.h"
#include "tests/support/kernel_counters.h"
#include "toolkit/kernel/imgkernel.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The system's own class lookup, under the instance of the process's main module.
bool hotKeyClassRegistered()
{
#if defined(_WIN32)
    WNDCLASSA windowClass{};
    return GetClassInfoA(GetModuleHandleA(nullptr), "KorvGlobalHotKeyClass", &windowClass) != 0;
#else
    // The Linux class table lives inside the module, out of the host's reach; the runtime tests
    // check it there.
    return true;
#endif
}

// A thread that describes the sample, then waits until it is told to end.
struct HeldThread {
    std::mutex lock;
    std::condition_variable changed;
    bool described = false;
    bool mayEnd = false;
    std::int32_t result = 0;
    std::thread thread;

    explicit HeldThread(const FilterEntries& entries)
        : thread([this, entries] {
              FileInfo fileInfo{};
              const std::int32_t answer = describeSample(entries, nullptr, &fileInfo);
              std::unique_lock<std::mutex> hold(lock);
              result = answer;
              described = true;
              changed.notify_all();
              changed.wait(hold, [this] { return mayEnd; });
          })
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return described; });
    }
    void end()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            mayEnd = true;
        }
        changed.notify_all();
        thread.join();
    }
};

TEST(ModuleCycle, ContextsLiveFromTheFirstCallUntilTheirThreadEndsOrTheModuleGoes)
{
    lifecycleSampleFile();
    LoadedModule module{};
    std::string error;
    ASSERT_TRUE(loadModule(defaultModulePath(), &module, &error)) << error;
    kernelTestResetCounters();
    const std::int32_t blocksAtLoad = kernelCounters().liveBlocks;
    EXPECT_EQ(kernelCounters().startups, 0);

    // The first context of the process starts the kernel up and registers the class; a second
    // thread's, while the first lives, does neither.
    HeldThread first(module.entries);
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(kernelCounters().startups, 1);
    EXPECT_TRUE(hotKeyClassRegistered());
    HeldThread second(module.entries);
    EXPECT_EQ(second.result, 1);
    EXPECT_EQ(kernelCounters().startups, 1);
    EXPECT_GT(kernelCounters().liveBlocks, blocksAtLoad);

    // Each thread's end releases its context; the last one's takes the class and the key along.
    first.end();
    EXPECT_TRUE(hotKeyClassRegistered());
    second.end();
    EXPECT_EQ(kernelCounters().liveBlocks, blocksAtLoad);
#if defined(_WIN32)
    EXPECT_FALSE(hotKeyClassRegistered());
#endif

    // The next context starts the cycle again.
    HeldThread third(module.entries);
    EXPECT_EQ(third.result, 1);
    EXPECT_EQ(kernelCounters().startups, 2);
    EXPECT_TRUE(hotKeyClassRegistered());

    // Unloading releases every context left, that of a thread still running among them; that
    // thread ends afterwards without calling into the unloaded module.
    FileInfo fileInfo{};
    EXPECT_EQ(describeSample(module.entries, nullptr, &fileInfo), 1);
    unloadModule(&module);
    EXPECT_EQ(kernelCounters().liveBlocks, blocksAtLoad);
#if defined(_WIN32)
    EXPECT_FALSE(hotKeyClassRegistered());
#endif
    third.end();
    std::thread([] {}).join();
}

}  // namespace
