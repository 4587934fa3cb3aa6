#include "pnm/variant_table.h"

#include "abi/filter_codes.h"

namespace {

const PnmVariant variants[] = {
    {1, AsciiBitmap, 1, false, true},
    {2, AsciiGraymap, 8, true, true},
    {3, AsciiPixmap, 24, true, true},
    {4, BinaryBitmap, 1, false, false},
    {5, BinaryGraymap, 8, true, false},
    {6, BinaryPixmap, 24, true, false},
};

}  // namespace

const PnmVariant* pnmVariantByDigit(std::int32_t digit)
{
    if (digit < 1 || digit > 6) return nullptr;
    return &variants[digit - 1];
}

const PnmVariant* pnmVariantByFormatCode(std::int32_t formatCode)
{
    for (const PnmVariant& variant : variants) {
        if (variant.formatCode == formatCode) return &variant;
    }
    return nullptr;
}

bool pnmHasWideSamples(const PnmVariant& variant, std::int32_t maxValue)
{
    return variant.hasMaxValue && maxValue > pnmLargestByteMaxValue;
}

std::int32_t pnmRasterBitsPerPixel(const PnmVariant& variant, std::int32_t maxValue)
{
    const bool twoBytes = !variant.isAscii && pnmHasWideSamples(variant, maxValue);
    return twoBytes ? 2 * variant.bitsPerPixel : variant.bitsPerPixel;
}

std::int32_t pnmCodecRowBytes(const PnmVariant& variant, std::int32_t width, std::int32_t maxValue)
{
    switch (variant.digit) {
    case 1: return width;
    case 4: return (width + 7) / 8;
    default: return (width * pnmRasterBitsPerPixel(variant, maxValue)) / 8;
    }
}

std::int32_t pnmColorCount(const PnmVariant& variant, std::int32_t maxValue)
{
    if (variant.bitsPerPixel == 1) return 2;
    if (variant.bitsPerPixel == 8) return pnmHasWideSamples(variant, maxValue) ? 256 : maxValue + 1;
    return 0;
}
