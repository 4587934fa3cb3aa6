/*
 * Checks image sizes against the signed 32-bit limit and computes the padded row length in bytes.
 */
#include "filter/image_size.h"

#include <limits>

#include "abi/host_bitmap.h"

namespace {
constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
}

bool imageSizesFit(std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel)
{
    if (width < 0 || height < 0 || bitsPerPixel <= 0) return false;
    if (width * bitsPerPixel + 31 > largest) return false;
    return hostRowStride(width, bitsPerPixel) * height <= largest;
}

std::int32_t bytesPerLineFor(std::int32_t width, std::int32_t bitsPerPixel)
{
    // In unsigned arithmetic, as the host computes it; exact wherever imageSizesFit holds.
    const std::uint32_t rowBits =
        static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(bitsPerPixel) + 31u;
    // Dividing by 8 and clearing the low two bits leaves whole 4-byte words: 10 pixels of 24 bits
    // give 271, 33, then 32.
    return static_cast<std::int32_t>((rowBits >> 3) & ~std::uint32_t{3});
}
