// The kernel's test counters as they stand now: live blocks, open handles, startups and the rest.
#pragma once

#include "toolkit/kernel/imgkernel.h"

inline KernelCounters kernelCounters()
{
    KernelCounters counters{};
    kernelTestCounters(&counters);
    return counters;
}
