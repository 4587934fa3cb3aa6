#include "toolkit/kernel/block_registry.h"
#include "toolkit/kernel/imgkernel.h"
#include "toolkit/kernel/kernel_counters.h"

namespace imgkernel {

// Constant-initialised (the atomics' constructors are constexpr), so the counts are usable before
// any dynamic initialiser of the host runs.
CallCounts callCounts;

}  // namespace imgkernel

using imgkernel::callCounts;

void kernelTestCounters(KernelCounters* counters)
{
    if (counters == nullptr) return;
    counters->liveBlocks = imgkernel::liveBlockCount();
    counters->startups = callCounts.startups.load();
    counters->stateGets = callCounts.stateGets.load();
    counters->stateSets = callCounts.stateSets.load();
    counters->lastStateSet = callCounts.lastStateSet.load();
    counters->openHandles = callCounts.openHandles.load();
}

void kernelTestResetCounters(void)
{
    // lastStateSet goes back to 0 as well, so a test can tell whether anything was set since.
    callCounts.startups.store(0);
    callCounts.stateGets.store(0);
    callCounts.stateSets.store(0);
    callCounts.lastStateSet.store(0);
}

std::int32_t kernelTestLiveBlocks(void)
{
    return imgkernel::liveBlockCount();
}
