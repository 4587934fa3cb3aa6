/*
 * Checks that the kernel's state value is kept per thread, and that resetting the call counters
 * leaves the counts of live blocks and open handles alone. Both tests save the calling thread's
 * state first and put it back last.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/kernel_counters.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

TEST(KernelState, ValueBelongsToTheThreadThatSetIt)
{
    const std::uintptr_t saved = kernelGetState();
    kernelSetState(0x1234);
    // Neither the expected 0 nor a value set here, so a thread that never stored its reading would
    // show.
    std::uintptr_t seenOnOther = 99;
    std::uintptr_t otherAfterSet = 0;
    std::thread other([&] {
        seenOnOther = kernelGetState();
        kernelSetState(0xBEEF);
        otherAfterSet = kernelGetState();
    });
    other.join();
    EXPECT_EQ(seenOnOther, 0u);
    EXPECT_EQ(otherAfterSet, 0xBEEFu);
    EXPECT_EQ(kernelGetState(), 0x1234u);
    kernelSetState(saved);
}

TEST(KernelState, CallsAreCountedAndResetKeepsWhatExists)
{
    const std::uintptr_t saved = kernelGetState();
    void* block = kernelAlloc(8);
    // Taken while the block is live, so a reset that also cleared liveBlocks would be noticed.
    const KernelCounters before = kernelCounters();

    kernelTestResetCounters();
    KernelCounters c = kernelCounters();
    EXPECT_EQ(c.startups, 0);
    EXPECT_EQ(c.stateGets, 0);
    EXPECT_EQ(c.stateSets, 0);
    EXPECT_EQ(c.lastStateSet, 0u);
    EXPECT_EQ(c.liveBlocks, before.liveBlocks);
    EXPECT_EQ(c.openHandles, before.openHandles);

    kernelStartup();
    kernelStartup();
    kernelSetState(0x51);
    kernelSetState(0x52);
    kernelSetState(0x53);
    EXPECT_EQ(kernelGetState(), 0x53u);
    c = kernelCounters();
    EXPECT_EQ(c.startups, 2);
    EXPECT_EQ(c.stateSets, 3);
    // Only the get before this snapshot counts; the one below comes after it.
    EXPECT_EQ(c.stateGets, 1);
    EXPECT_EQ(c.lastStateSet, 0x53u);

    // Start-up is counted but otherwise changes nothing.
    EXPECT_EQ(kernelGetState(), 0x53u);

    kernelFree(block);
    kernelSetState(saved);
}

}  // namespace
