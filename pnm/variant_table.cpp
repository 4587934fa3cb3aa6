/*
 * Derives row sizes, sample widths and palette counts from one constant table, whose rows the two
 * lookups hand out by pointer. The other functions take such a row by reference, so a caller must
 * rule out a null lookup first. Both row sizes come from one helper that rounds bits up to whole
 * bytes.
 */
#include "pnm/variant_table.h"

#include "abi/filter_codes.h"

namespace {

// The rows stay in digit order without gaps, since pnmVariantByDigit uses digit - 1 as the index.
const PnmVariant variants[] = {
    // digit, magic, formatCode, isAscii, samplesPerPixel, bitsPerPixel, hasMaxValue, load, save
    {1, "P1", AsciiBitmap, true, 1, 1, false, 8, 16},
    {2, "P2", AsciiGraymap, true, 1, 8, true, 8, 16},
    {3, "P3", AsciiPixmap, true, 3, 24, true, 24, 24},
    {4, "P4", BinaryBitmap, false, 1, 1, false, 1, 1},
    {5, "P5", BinaryGraymap, false, 1, 8, true, 8, 8},
    {6, "P6", BinaryPixmap, false, 3, 24, true, 24, 24},
};

// Whole bytes of a row of `width` pixels at `bitsPerPixel`.
std::int64_t rowBytes(std::int64_t width, std::int32_t bitsPerPixel)
{
    // The 64-bit width keeps the product from overflowing 32 bits. Ten pixels at 1 bit give 17 / 8
    // = 2 bytes.
    return (width * bitsPerPixel + 7) / 8;
}

// Only the binary rasters hold two bytes per sample; the ASCII readers reduce them as they go.
bool holdsTwoByteSamples(const PnmVariant& variant, std::int32_t maxValue)
{
    return !variant.isAscii && pnmHasWideSamples(variant, maxValue);
}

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
    return holdsTwoByteSamples(variant, maxValue) ? 2 * variant.bitsPerPixel : variant.bitsPerPixel;
}

std::int32_t pnmCodecRowBytes(const PnmVariant& variant, std::int32_t width, std::int32_t maxValue)
{
    // For P6 with maximum 65535, 24 bits double to 48, so 10 pixels take 60 bytes; P3 stays at 30.
    const std::int32_t bits = holdsTwoByteSamples(variant, maxValue) ? 2 * variant.loadRowBits : variant.loadRowBits;
    return static_cast<std::int32_t>(rowBytes(width, bits));
}

std::int64_t pnmSaveRowBytes(const PnmVariant& variant, std::int64_t width)
{
    return rowBytes(width, variant.saveRowBits);
}

std::int32_t pnmColorCount(const PnmVariant& variant, std::int32_t maxValue)
{
    if (!variant.hasMaxValue) return 2;
    if (variant.samplesPerPixel == 1) return pnmHasWideSamples(variant, maxValue) ? 256 : maxValue + 1;
    return 0;
}
