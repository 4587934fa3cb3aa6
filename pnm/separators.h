// The bytes that separate fields in a PNM header and samples in the ASCII rasters. Vertical tab
// and form feed are not among them; the byte 255 is.
#pragma once

#include <cstdint>

constexpr bool pnmIsSeparator(std::uint8_t byte)
{
    return byte == 9 || byte == 10 || byte == 13 || byte == 32 || byte == 255;
}
