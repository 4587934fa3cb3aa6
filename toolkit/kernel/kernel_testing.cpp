#include "toolkit/kernel/block_registry.h"
#include "toolkit/kernel/imgkernel.h"
#include "toolkit/kernel/injected_faults.h"
#include "toolkit/kernel/kernel_counters.h"

namespace imgkernel {

// Constant-initialised (the atomics' constructors are constexpr), so the counts are usable before
// any dynamic initialiser of the host runs.
CallCounts callCounts;

namespace {

// The calling thread's planned write refusals (kernelTestRefuseWrites).
thread_local FailurePlan writeRefusals;

}  // namespace

bool writeRefusedForTest()
{
    return nextCallFails(&writeRefusals);
}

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

void kernelTestRefuseWrites(std::int32_t skip, std::int32_t count)
{
    imgkernel::writeRefusals = imgkernel::failurePlanOf(skip, count);
}

std::int32_t kernelTestLiveBlocks(void)
{
    return imgkernel::liveBlockCount();
}
