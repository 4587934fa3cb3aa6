#include "toolkit/host/pixel_storage.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__)
constexpr std::uintptr_t hugePageSize = 2u << 20;

// Only the whole huge pages inside the block can be backed by one; smaller blocks are left as
// they are.
void offerHugePages(void* block, std::size_t bytes)
{
    if (bytes < 4 * hugePageSize) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + hugePageSize - 1) & ~(hugePageSize - 1);
    const std::uintptr_t end = (start + bytes) & ~(hugePageSize - 1);
    // Advice only: where the kernel declines, the block works as it is.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
#else
void offerHugePages(void*, std::size_t) {}
#endif

}  // namespace

void* allocateZeroedPixels(std::size_t bytes)
{
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (block != nullptr) offerHugePages(block, bytes);
    return block;
}

void releasePixels(void* block)
{
    std::free(block);
}
