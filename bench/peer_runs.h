// The peers, each used the fastest way its interface allows, and the physical limit: one read()
// or write() of the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "toolkit/host/host_image.h"

enum class PnmKind { Bitmap, Graymap, Pixmap };

// Calls pm_init, which libnetpbm needs before anything else.
void initNetpbm(const char* programName);

// libnetpbm's per-format row readers, one row buffer for the whole image.
bool netpbmRowRead(const char* path, PnmKind kind);
// libnetpbm's pam row interface, one tuple row for the whole image.
bool netpbmPamRead(const char* path);
// The header alone, as libnetpbm reads it before the rows.
bool netpbmHeader(const char* path);
// The row writers (raw or plain), fed from the host bitmap one row at a time.
bool netpbmRowWrite(const char* path, const HostImage& image, PnmKind kind, bool plain);
bool netpbmPamWrite(const char* path, const HostImage& image, PnmKind kind, bool plain);

// stb_image's loader into the buffer it allocates; the image is freed at once.
bool stbLoad(const char* path);
bool stbInfo(const char* path);

// Bytes that start on a cache line, as the physical limit's buffers do: the system copies file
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

// open, read() the whole file into `buffer` (grown when too small, else kept), close.
bool rawRead(const char* path, RawBytes* buffer);
// open (truncating), write() the bytes, close.
bool rawWrite(const char* path, const RawBytes& bytes);
