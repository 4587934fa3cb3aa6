// Faults that a test asks the kernel for through its test exports, each on the test's own thread,
// so a test can starve its own calls while other threads of the process carry on.
#pragma once

#include <cstdint>

namespace imgkernel {

// A run of planned failures: `skip` more calls go through first, then `count` fail (negative:
// every later one); a count of 0 plans none.
struct FailurePlan {
    std::int32_t skip = 0;
    std::int32_t count = 0;
};

inline FailurePlan failurePlanOf(std::int32_t skip, std::int32_t count)
{
    return FailurePlan{skip < 0 ? 0 : skip, count};
}

// Whether the next call fails by the plan; counts the call against it either way.
inline bool nextCallFails(FailurePlan* plan)
{
    if (plan->count == 0) return false;
    if (plan->skip > 0) {
        --plan->skip;
        return false;
    }
    if (plan->count > 0) --plan->count;
    return true;
}

// Whether the calling thread's next system write is to be refused as a full disk refuses it
// (kernelTestRefuseWrites); counts the write against the plan either way.
bool writeRefusedForTest();

}  // namespace imgkernel
