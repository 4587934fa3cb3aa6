// How pnmhost names a bit depth in its lines: "1 bit per pixel", "8 bits per pixel".
#pragma once

#include <cstdint>
#include <string>

inline std::string depthText(std::int32_t bitsPerPixel)
{
    return std::to_string(bitsPerPixel) + (bitsPerPixel == 1 ? " bit per pixel" : " bits per pixel");
}
