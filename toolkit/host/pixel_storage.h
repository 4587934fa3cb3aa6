// Storage for a bitmap's pixels that starts out zero without a pass over it: the blocks come from
// calloc, which takes large ones straight from fresh, zeroed pages. On Linux a large block is
// also offered to the kernel for huge pages, which spares a new image most of its page faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// Zero-filled, page-friendly blocks.
void* allocateZeroedPixels(std::size_t bytes);
void releasePixels(void* block);

template <typename T>
struct ZeroedPixelAllocator {
    using value_type = T;

    ZeroedPixelAllocator() = default;
    template <typename U>
    ZeroedPixelAllocator(const ZeroedPixelAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        void* block = allocateZeroedPixels(count * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { releasePixels(block); }

    // Value-initialising an element of a new block changes nothing: the block is zero already.
    template <typename U>
    void construct(U*) noexcept
    {
    }
    template <typename U, typename... Args>
    void construct(U* where, Args&&... args)
    {
        ::new (static_cast<void*>(where)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroedPixelAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const ZeroedPixelAllocator<U>&) const noexcept
    {
        return false;
    }
};

using PixelBytes = std::vector<std::uint8_t, ZeroedPixelAllocator<std::uint8_t>>;
