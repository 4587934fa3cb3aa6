#include "toolkit/kernel/imgkernel.h"
#include "toolkit/kernel/kernel_counters.h"

namespace {

// Each host thread keeps its own value: the module parks its per-thread context here.
thread_local std::uintptr_t threadState = 0;

}  // namespace

using imgkernel::callCounts;

// Start-up has nothing to prepare: everything the kernel holds is set up on first use.
void kernelStartup(void)
{
    callCounts.startups.fetch_add(1);
}

std::uintptr_t kernelGetState(void)
{
    callCounts.stateGets.fetch_add(1);
    return threadState;
}

void kernelSetState(std::uintptr_t state)
{
    threadState = state;
    callCounts.stateSets.fetch_add(1);
    callCounts.lastStateSet.store(state);
}
