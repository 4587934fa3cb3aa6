// The physical limit of a workload: one read() of the file, or write() of its bytes in the pieces
// the kernel's streams use, through the same system interface (the C runtime's unbuffered calls
// on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Bytes that start on a cache line, as the kernel's stream buffers do: the system copies file
// data into and out of misaligned memory several times slower, which would understate the limit.
template <typename T>
struct CacheLineAllocator {
    using value_type = T;
    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) noexcept {}
    T* allocate(std::size_t count)
    {
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t{64}));
    }
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block, std::align_val_t{64}); }
    template <typename U>
    bool operator==(const CacheLineAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const CacheLineAllocator<U>&) const noexcept { return false; }
};
using RawBytes = std::vector<std::uint8_t, CacheLineAllocator<std::uint8_t>>;

// open, read the whole file into `buffer` (grown when too small, else kept; its size is then at
// least the file's), close. `size` (may be null) receives the file's size.
bool rawRead(const char* path, RawBytes* buffer, std::size_t* size = nullptr);
// open (creating or emptying), write the first `count` bytes in the kernel streams' pieces, close.
bool rawWrite(const char* path, const RawBytes& bytes, std::size_t count);
