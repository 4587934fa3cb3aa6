/*
 * Checks the table of the six PNM variants against facts written out by hand. One test walks the
 * expected rows, finds each variant by its digit, and compares its fields and the results of the
 * size, colour and form functions with the row. The other two check the table's order and that
 * lookups outside the six give null.
 */
#include <gtest/gtest.h>

#include "abi/filter_codes.h"
#include "pnm/variant_table.h"

namespace {

// Every fact of every variant, with its rows at a width of 10 pixels (not a whole number of bytes
// of bits): on load at a maximum of 255 and of 65535, and on save.
struct VariantCase {
    std::int32_t digit;
    const char* magic;
    std::int32_t formatCode;
    bool isAscii;
    std::int32_t samplesPerPixel;
    std::int32_t bitsPerPixel;
    bool hasMaxValue;
    // P4 packs ten one-bit pixels into 2 bytes, rounding up, while P1 takes a whole byte per
    // pixel.
    std::int32_t loadRowBytes;
    // Only the raw graymap and pixmap grow here, to two bytes a sample: P6 needs 10 x 3 x 2 = 60.
    std::int32_t wideLoadRowBytes;
    std::int64_t saveRowBytes;
    std::int32_t rasterBitsPerPixel;  // at the maximum 65535
    // Graymaps count both ends, so 0 to 100 makes 101; bitmaps have 2 and pixmaps report 0.
    std::int32_t colorCount;          // at the maximum 100
    const char* extension;
    const char* name;
    std::int32_t plainDigit;  // of the kind's plain form
    std::int32_t rawDigit;
};

// The values are matched to the fields by position, so a field added or moved must change in each
// row.
const VariantCase variantCases[] = {
    {1, "P1", AsciiBitmap, true, 1, 1, false, 10, 10, 20, 1, 2, ".pbm", "plain bitmap", 1, 4},
    {2, "P2", AsciiGraymap, true, 1, 8, true, 10, 10, 20, 8, 101, ".pgm", "plain graymap", 2, 5},
    {3, "P3", AsciiPixmap, true, 3, 24, true, 30, 30, 30, 24, 0, ".ppm", "plain pixmap", 3, 6},
    {4, "P4", BinaryBitmap, false, 1, 1, false, 2, 2, 2, 1, 2, ".pbm", "raw bitmap", 1, 4},
    {5, "P5", BinaryGraymap, false, 1, 8, true, 10, 20, 10, 16, 101, ".pgm", "raw graymap", 2, 5},
    {6, "P6", BinaryPixmap, false, 3, 24, true, 30, 60, 30, 48, 0, ".ppm", "raw pixmap", 3, 6},
};

TEST(PnmVariantTable, FactsOfEveryVariant)
{
    for (const VariantCase& c : variantCases) {
        SCOPED_TRACE(c.magic);
        const PnmVariant* variant = pnmVariantByDigit(c.digit);
        // Stops the whole test on a null, since the lines below dereference the pointer.
        ASSERT_NE(variant, nullptr);
        EXPECT_EQ(pnmVariantByFormatCode(c.formatCode), variant);
        EXPECT_EQ(variant->digit, c.digit);
        EXPECT_STREQ(variant->magic, c.magic);
        EXPECT_EQ(variant->formatCode, c.formatCode);
        EXPECT_EQ(variant->isAscii, c.isAscii);
        EXPECT_EQ(variant->samplesPerPixel, c.samplesPerPixel);
        EXPECT_EQ(variant->bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(variant->hasMaxValue, c.hasMaxValue);
        EXPECT_EQ(pnmCodecRowBytes(*variant, 10, 255), c.loadRowBytes);
        EXPECT_EQ(pnmCodecRowBytes(*variant, 10, 65535), c.wideLoadRowBytes);
        EXPECT_EQ(pnmSaveRowBytes(*variant, 10), c.saveRowBytes);
        EXPECT_EQ(pnmRasterBitsPerPixel(*variant, 65535), c.rasterBitsPerPixel);
        EXPECT_EQ(pnmColorCount(*variant, 100), c.colorCount);
        EXPECT_STREQ(variant->extension, c.extension);
        EXPECT_STREQ(variant->name, c.name);
        // Comparing addresses demands the table's own entry, so returning a reference to an equal
        // copy would fail.
        EXPECT_EQ(&pnmVariantInForm(*variant, true), pnmVariantByDigit(c.plainDigit));
        EXPECT_EQ(&pnmVariantInForm(*variant, false), pnmVariantByDigit(c.rawDigit));
    }
}

TEST(PnmVariantTable, ListsTheSixInTheOrderOfTheirDigits)
{
    std::int32_t digit = 0;
    for (const PnmVariant& variant : pnmVariants()) EXPECT_EQ(variant.digit, ++digit);
    // Catches a list that is empty or ends early, which the loop alone would pass.
    EXPECT_EQ(digit, 6);
}

TEST(PnmVariantTable, NoVariantOutsideTheSix)
{
    // The character '1' is 49 in ASCII, so the lookup must take the number 1 and not its
    // character.
    for (const std::int32_t digit : {-1, 0, 7, std::int32_t{'1'}}) EXPECT_EQ(pnmVariantByDigit(digit), nullptr) << digit;
    for (const std::int32_t code : {0, 101, 108, 1}) EXPECT_EQ(pnmVariantByFormatCode(code), nullptr) << code;
}

}  // namespace
