#include "pnm/variant_table.h"

#include <cstring>

#include "abi/filter_codes.h"

namespace {

const PnmVariant variants[] = {
    // digit, magic, formatCode, isAscii, samplesPerPixel, bitsPerPixel, hasMaxValue, load, save,
    // extension, name
    {1, "P1", AsciiBitmap, true, 1, 1, false, 8, 16, ".pbm", "plain bitmap"},
    {2, "P2", AsciiGraymap, true, 1, 8, true, 8, 16, ".pgm", "plain graymap"},
    {3, "P3", AsciiPixmap, true, 3, 24, true, 24, 24, ".ppm", "plain pixmap"},
    {4, "P4", BinaryBitmap, false, 1, 1, false, 1, 1, ".pbm", "raw bitmap"},
    {5, "P5", BinaryGraymap, false, 1, 8, true, 8, 8, ".pgm", "raw graymap"},
    {6, "P6", BinaryPixmap, false, 3, 24, true, 24, 24, ".ppm", "raw pixmap"},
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
    for (const PnmVariant& variant : variants) {
        if (variant.digit == digit) return &variant;
    }
    return nullptr;
}

const PnmVariant* pnmVariantByFormatCode(std::int32_t formatCode)
{
    for (const PnmVariant& variant : variants) {
        if (variant.formatCode == formatCode) return &variant;
    }
    return nullptr;
}

PnmVariantList pnmVariants()
{
    return {variants, variants + sizeof variants / sizeof variants[0]};
}

const PnmVariant& pnmVariantInForm(const PnmVariant& variant, bool plain)
{
    for (const PnmVariant& other : variants) {
        if (other.isAscii == plain && std::strcmp(other.extension, variant.extension) == 0) return other;
    }
    // Every kind has both forms; a variant of no other kind is its own.
    return variant;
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
