// The host's row stride and image size, and the one check that keeps them exact: every image the
// module reads or writes passes imageSizesFit before any size is computed from it.
#pragma once

#include <cstdint>

// True when the row bits plus the rounding (width × bitsPerPixel + 31) and the whole image
// (bytesPerLine × height) fit in a signed 32-bit value, for a non-negative width and height.
bool imageSizesFit(std::int64_t width, std::int64_t height, std::int32_t bitsPerPixel);

// The host's row stride (hostRowStride) of a width and depth that pass imageSizesFit, which every
// handler of the codec checks before it describes an image.
std::int32_t bytesPerLineFor(std::int32_t width, std::int32_t bitsPerPixel);
