#include <cinttypes>
#include <cstring>

#include "toolkit/kernel/contract_check.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

constexpr std::int32_t paletteSize = 256;

// The host allocates a KernelBitmap and hands out the address of its first member.
KernelBitmap* owner(HostBitmap* bitmap)
{
    return reinterpret_cast<KernelBitmap*>(bitmap);
}

// Whether a palette call stays inside the contract: a bitmap, entries for a positive count, and
// the entries first to first + count - 1 within the palette. Reports the first thing wrong.
bool paletteCallValid(const char* call, const HostBitmap* bitmap, std::int32_t first, std::int32_t count,
                      const PaletteEntry* entries)
{
    using imgkernel::contractViolation;
    if (bitmap == nullptr) {
        contractViolation(call, "null bitmap");
    } else if (count < 0) {
        contractViolation(call, "count %" PRId32 " is negative", count);
    } else if (first < 0) {
        contractViolation(call, "first entry %" PRId32 " is negative", first);
    } else if (first > paletteSize) {
        contractViolation(call, "first entry %" PRId32 " lies past the 256 entries", first);
    } else if (static_cast<std::int64_t>(first) + count > paletteSize) {
        contractViolation(call, "entries %" PRId32 " to %" PRId64 " lie outside 0 to 255", first,
                          static_cast<std::int64_t>(first) + count - 1);
    } else if (count > 0 && entries == nullptr) {
        contractViolation(call, "null entries for a count of %" PRId32, count);
    } else {
        return true;
    }
    return false;
}

}  // namespace

std::int32_t kernelSetPalette(HostBitmap* bitmap, const PaletteEntry* entries, std::int32_t count)
{
    if (!paletteCallValid("kernelSetPalette", bitmap, 0, count, entries)) return 0;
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
    if (!paletteCallValid("kernelGetPalette", bitmap, first, count, entries)) return 0;
    if (count == 0) return 1;
    std::memcpy(entries, owner(bitmap)->palette + first, static_cast<std::size_t>(count) * sizeof(PaletteEntry));
    return 1;
}
