/*
 * Bounds image sizes in 64-bit arithmetic, so that narrowing a stride to 32 bits loses nothing.
 */
#include "filter/image_size.h"

#include "abi/host_bitmap.h"

bool imageSizesFit(std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel)
{
    if (width < 0 || height < 0 || bitsPerPixel <= 0) return false;
    if (width * bitsPerPixel + 31 > largestHostSize) return false;
    // With the row bits bounded above, a 32-bit height cannot overflow this product.
    return hostRowStride(width, bitsPerPixel) * height <= largestHostSize;
}

std::int32_t bytesPerLineFor(std::int32_t width, std::int32_t bitsPerPixel)
{
    return static_cast<std::int32_t>(hostRowStride(width, bitsPerPixel));
}
