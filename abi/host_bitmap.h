// The host's bitmap and the palette entry, as far as the module uses them. The layout is the
// host's: the listed fields sit at their 32-bit offsets, the bytes between them are the host's.
#pragma once

#include <cstddef>
#include <cstdint>

// Three colour bytes, then a reserved byte.
struct PaletteEntry {
    std::uint8_t color[3];
    std::uint8_t reserved;
};
static_assert(sizeof(PaletteEntry) == 4, "palette entries are 4 bytes");

// The orders of a bitmap's rows, as rowOrder (and FileInfo's) gives them.
constexpr std::int32_t topRowFirst = 1;
constexpr std::int32_t bottomRowFirst = 4;

struct HostBitmap {
    std::uint8_t reserved0[0x0C];
    std::int32_t width;       // 0x0C
    std::int32_t height;      // 0x10
    std::uint8_t reserved1[0x28 - 0x14];
    std::int32_t colorCount;  // 0x28
    std::uint8_t reserved2[0x30 - 0x2C];
    std::int32_t rowOrder;    // 0x30: topRowFirst or bottomRowFirst
    std::int32_t order;       // 0x34
};

static_assert(offsetof(HostBitmap, width) == 0x0C, "HostBitmap layout");
static_assert(offsetof(HostBitmap, height) == 0x10, "HostBitmap layout");
static_assert(offsetof(HostBitmap, colorCount) == 0x28, "HostBitmap layout");
static_assert(offsetof(HostBitmap, rowOrder) == 0x30, "HostBitmap layout");
static_assert(offsetof(HostBitmap, order) == 0x34, "HostBitmap layout");
static_assert(sizeof(HostBitmap) == 0x38, "HostBitmap ends after its last field");

// The largest size the host's signed 32-bit fields and stream offsets hold, 2^31 - 1: a row stride,
// an image or strip size, a file position. Sizes are computed wider and held to it before they are
// narrowed.
constexpr std::int64_t largestHostSize = 0x7FFFFFFF;

// The host's row stride: the bits of a row rounded up to whole 32-bit words, in bytes. In 64-bit
// arithmetic, exact for every 32-bit width and depth; non-negative widths only. The one formula:
// the module's driver, the host, pnmhost's BMP rows and the tests all take it from here.
constexpr std::int64_t hostRowStride(std::int64_t width, std::int32_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}
