// What the kernel has done so far, shared by its parts and read back by the test exports.
#pragma once

#include <atomic>
#include <cstdint>

namespace imgkernel {

// Process-wide: every thread of the host counts into the same figures.
struct CallCounts {
    std::atomic<std::int32_t> startups{0};
    std::atomic<std::int32_t> stateGets{0};
    std::atomic<std::int32_t> stateSets{0};
    std::atomic<std::uintptr_t> lastStateSet{0};
    std::atomic<std::int32_t> openHandles{0};
};

extern CallCounts callCounts;

}  // namespace imgkernel
