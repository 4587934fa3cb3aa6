// The six PNM variants, by the digit of their magic ("P1" to "P6"): every fact of a variant that
// the reader, the writers, the palette, the save selection and pnmhost act on is a field here.
#pragma once

#include <cstdint>

struct PnmVariant {
    std::int32_t digit;            // the magic digit, also the state's variant
    const char* magic;             // "P1" to "P6"
    std::int32_t formatCode;
    bool isAscii;                  // plain: decimal text; else raw bytes
    std::int32_t samplesPerPixel;  // 3 for the pixmaps, 1 for the others
    std::int32_t bitsPerPixel;     // of the host's rows
    bool hasMaxValue;              // graymaps and pixmaps; the bitmaps' header ends after the height
    std::int32_t loadRowBits;      // per pixel, of the codec's row on load (one-byte samples)
    std::int32_t saveRowBits;      // per pixel, of the codec's row on save
    const char* extension;         // ".pbm", ".pgm", ".ppm": the kind's, shared by its plain and raw form
    const char* name;              // "plain bitmap" to "raw pixmap", as a file is described
};

// Every variant, "P1" to "P6", for a reader that looks through them all.
struct PnmVariantList {
    const PnmVariant* first;
    const PnmVariant* last;  // one past the end
    const PnmVariant* begin() const { return first; }
    const PnmVariant* end() const { return last; }
};
PnmVariantList pnmVariants();

// The variant of a magic digit 1 to 6, else null.
const PnmVariant* pnmVariantByDigit(std::int32_t digit);
// The variant the host knows by a format code 102 to 107, else null.
const PnmVariant* pnmVariantByFormatCode(std::int32_t formatCode);
// The plain (isAscii) or raw form of the variant's kind, the kind being what the extension names:
// the variant itself when it is already in that form.
const PnmVariant& pnmVariantInForm(const PnmVariant& variant, bool plain);

// The largest maximum of samples of one byte; above it, up to 65535, the binary rasters hold two
// bytes per sample, most significant first, and every sample reaches the host reduced to 8 bits.
constexpr std::int32_t pnmLargestByteMaxValue = 255;
constexpr std::int32_t pnmLargestMaxValue = 65535;

// Whether a graymap or pixmap of this maximum has samples of two bytes (of more than 8 bits).
bool pnmHasWideSamples(const PnmVariant& variant, std::int32_t maxValue);

// The codec's raw row on load for this variant, width and maximum: one byte per pixel for "P1"
// (the ASCII bitmap reader takes at most one character per missing pixel), whole bytes of bits
// for "P4", one byte per sample for "P2" and "P3" (the bound of their reads), and one or two per
// sample for "P5" and "P6". Exact for every width that passes imageSizesFit at the bits per pixel
// of the raster (pnmRasterBitsPerPixel).
std::int32_t pnmCodecRowBytes(const PnmVariant& variant, std::int32_t width, std::int32_t maxValue);
// The raw row the encoder builds: two bytes per pixel of text for "P1" and "P2" (a digit and its
// blank), whole bytes of bits for "P4", one byte per sample otherwise. Wider than 32 bits, so that
// the caller can refuse a row that no 32-bit size holds.
std::int64_t pnmSaveRowBytes(const PnmVariant& variant, std::int64_t width);
// Bits per pixel of a binary raster as the file holds it (twice the host's for two-byte samples);
// the host's bits per pixel for the ASCII rasters, whose rows are text.
std::int32_t pnmRasterBitsPerPixel(const PnmVariant& variant, std::int32_t maxValue);
// Palette entries: 2 for the bitmaps, maxValue + 1 for the graymaps (256 for two-byte samples,
// which reach the host as gray levels 0 to 255), none for the pixmaps.
std::int32_t pnmColorCount(const PnmVariant& variant, std::int32_t maxValue);
