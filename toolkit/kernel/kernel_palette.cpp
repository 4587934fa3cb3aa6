#include <cstring>

#include "toolkit/kernel/imgkernel.h"

namespace {

constexpr std::int32_t paletteSize = 256;

// The host allocates a KernelBitmap and hands out the address of its first member.
KernelBitmap* owner(HostBitmap* bitmap)
{
    return reinterpret_cast<KernelBitmap*>(bitmap);
}

}  // namespace

std::int32_t kernelSetPalette(HostBitmap* bitmap, const PaletteEntry* entries, std::int32_t count)
{
    if (bitmap == nullptr || count < 0 || count > paletteSize) return 0;
    if (count > 0 && entries == nullptr) return 0;
    if (count > 0) {
        std::memcpy(owner(bitmap)->palette, entries, static_cast<std::size_t>(count) * sizeof(PaletteEntry));
    }
    bitmap->colorCount = count;
    return 1;
}

// The range is checked against the whole palette, not colorCount: entries never set are the
// zeros the host allocated them with.
std::int32_t kernelGetPalette(HostBitmap* bitmap, std::int32_t first, std::int32_t count,
                              PaletteEntry* entries)
{
    if (bitmap == nullptr || first < 0 || count < 0) return 0;
    if (static_cast<std::int64_t>(first) + count > paletteSize) return 0;
    if (count == 0) return 1;
    if (entries == nullptr) return 0;
    std::memcpy(entries, owner(bitmap)->palette + first, static_cast<std::size_t>(count) * sizeof(PaletteEntry));
    return 1;
}
