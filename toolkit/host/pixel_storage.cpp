/*
 * Owns one calloc block per PixelBytes and keeps it for reuse while it is large enough. Copies
 * allocate exactly the bytes in use; moves and assignments only swap the three members.
 */
#include "toolkit/host/pixel_storage.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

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
    // Start rounds up and end rounds down: 9 MiB from 0x300000 gives 0x400000 to 0xC00000, four
    // huge pages.
    const std::uintptr_t first = (start + hugePageSize - 1) & ~(hugePageSize - 1);
    const std::uintptr_t end = (start + bytes) & ~(hugePageSize - 1);
    // Advice only: where the kernel declines, the block works as it is.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
#else
void offerHugePages(void*, std::size_t) {}
#endif

std::uint8_t* zeroedBlock(std::size_t bytes)
{
    // calloc may answer null for 0 bytes; asking for 1 makes null mean failure only.
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (block != nullptr) offerHugePages(block, bytes);
    return static_cast<std::uint8_t*>(block);
}

}  // namespace

PixelBytes::PixelBytes(const PixelBytes& other)
{
    if (other.size_ == 0) return;
    block_ = zeroedBlock(other.size_);
    if (block_ == nullptr) throw std::bad_alloc();
    std::memcpy(block_, other.block_, other.size_);
    size_ = other.size_;
    capacity_ = other.size_;
}

PixelBytes& PixelBytes::operator=(const PixelBytes& other)
{
    if (this != &other) {
        // The copy may throw, and does so before this object has changed.
        PixelBytes copy(other);
        swap(copy);
    }
    return *this;
}

PixelBytes::PixelBytes(PixelBytes&& other) noexcept
{
    swap(other);
}

PixelBytes& PixelBytes::operator=(PixelBytes&& other) noexcept
{
    // Going through a temporary keeps the block even when an object is moved onto itself.
    PixelBytes taken(std::move(other));
    swap(taken);
    return *this;
}

PixelBytes::~PixelBytes()
{
    std::free(block_);
}

bool PixelBytes::assignZeros(std::size_t count)
{
    if (block_ != nullptr && capacity_ >= count) {
        std::memset(block_, 0, count);
        size_ = count;
        return true;
    }
    // Freed before the new block is taken, so the two are never held together. The old contents
    // are lost even on failure.
    std::free(block_);
    size_ = 0;
    capacity_ = 0;
    block_ = zeroedBlock(count);
    if (block_ == nullptr) return false;
    size_ = count;
    capacity_ = count;
    return true;
}

void PixelBytes::swap(PixelBytes& other) noexcept
{
    std::swap(block_, other.block_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}
