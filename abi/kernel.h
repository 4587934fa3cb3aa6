// The imaging kernel: the toolkit's library beside the host. The module takes its memory blocks,
// the palettes of host bitmaps, its default stream functions, a start-up call and a per-thread
// state value from it, and nothing else. Every call uses the C calling convention.
#pragma once

#include <cstdint>

#include "abi/host_bitmap.h"

#if defined(_WIN32)
#define KERNEL_API
#elif defined(IMGKERNEL_BUILD)
#define KERNEL_API __attribute__((visibility("default")))
#else
#define KERNEL_API
#endif

extern "C" {

// A block of at least one byte for a size of 0, null for a negative size or exhausted memory.
KERNEL_API void* kernelAlloc(std::int32_t size);
KERNEL_API void* kernelAllocZeroed(std::int32_t size, std::int32_t flags);
// Releases a live block from either allocator. Anything else, null included, is outside the
// contract: a toolkit's kernel may crash on it.
KERNEL_API void kernelFree(void* block);

// Stores the first count entries (0 to 256) and sets the bitmap's colorCount to count.
KERNEL_API std::int32_t kernelSetPalette(HostBitmap* bitmap, const PaletteEntry* entries,
                                         std::int32_t count);
// 1 when entries first to first + count - 1 (within 0 to 256) were delivered, 0 otherwise.
KERNEL_API std::int32_t kernelGetPalette(HostBitmap* bitmap, std::int32_t first, std::int32_t count,
                                         PaletteEntry* entries);

KERNEL_API void kernelStartup(void);
KERNEL_API std::uintptr_t kernelGetState(void);
KERNEL_API void kernelSetState(std::uintptr_t state);

// The default stream functions. Flags and mode follow the C runtime's low-level open; -1 is a
// failed open. A call on a handle that is not open, a negative count or a null buffer for a
// positive count is outside the contract.
KERNEL_API std::int32_t kernelOpen(const char* name, std::int32_t flags, std::int32_t mode,
                                   std::uintptr_t user);
KERNEL_API std::int32_t kernelRead(std::int32_t handle, void* buffer, std::int32_t count,
                                   std::uintptr_t user);
KERNEL_API std::int32_t kernelWrite(std::int32_t handle, const void* buffer, std::int32_t count,
                                    std::uintptr_t user);
KERNEL_API std::int32_t kernelSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin,
                                   std::uintptr_t user);
KERNEL_API std::int32_t kernelClose(std::int32_t handle, std::uintptr_t user);

}  // extern "C"
