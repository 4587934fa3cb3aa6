// The six PNM variants, by the digit of their magic ("P1" to "P6").
#pragma once

#include <cstdint>

struct PnmVariant {
    std::int32_t digit;         // the magic digit, also the state's variant
    std::int32_t formatCode;
    std::int32_t bitsPerPixel;  // of the host's rows
    bool hasMaxValue;           // graymaps and pixmaps; the bitmaps' header ends after the height
    bool isAscii;
};

// The variant of a magic digit 1 to 6, else null.
const PnmVariant* pnmVariantByDigit(std::int32_t digit);
// The variant the host knows by a format code 102 to 107, else null.
const PnmVariant* pnmVariantByFormatCode(std::int32_t formatCode);

// The codec's raw row for this variant and width: one byte per pixel for "P1" (the ASCII bitmap
// reader takes at most one character per missing pixel), whole bytes of bits for "P4", one byte
// per sample otherwise. Exact for every width that passes imageSizesFit.
std::int32_t pnmCodecRowBytes(const PnmVariant& variant, std::int32_t width);
// Palette entries: 2 for the bitmaps, maxValue + 1 for the graymaps, none for the pixmaps.
std::int32_t pnmColorCount(const PnmVariant& variant, std::int32_t maxValue);
