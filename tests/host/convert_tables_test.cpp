// Palettes and widths at the edges of the row copies and lookup tables: every result worked out
// by hand from the gray weights, the threshold 128 and the stride.
#include <gtest/gtest.h>

#include <vector>

#include "convert_fixture.h"

namespace {

PaletteEntry gray(std::uint8_t level)
{
    return PaletteEntry{{level, level, level}, 0};
}

// 13 pixels of 1 bit: 1010 1100 0011 1, then set bits and a stray byte past the width.
const Bytes thirteenBits = {0xAC, 0x3F, 0xEE, 0xEE};

struct TableCase {
    const char* name;
    std::int32_t sourceBits;
    std::int32_t width;
    std::vector<PaletteEntry> palette;
    Bytes row;
    std::int32_t targetBits;
    Bytes expected;
};

// The gray palette with entry 0x40 nudged off gray: 8 to 8 can no longer copy the row.
std::vector<PaletteEntry> nudgedGrayPalette()
{
    std::vector<PaletteEntry> entries = grayPalette();
    entries[0x40].color[2] = 0x45;  // gray (299 + 587) * 64 + 114 * 69 = 64570 -> 65
    return entries;
}

// Grays only up to entry 3: the entries past colorCount are the record's zeros.
std::vector<PaletteEntry> shortGrayPalette()
{
    return {gray(0), gray(1), gray(2), gray(3)};
}

TEST(HostConvertTables, EdgesOfTheFastPaths)
{
    const std::vector<TableCase> cases = {
        {"1 bit, no palette, to 1, two bytes with a partial last", 1, 13, {}, thirteenBits, 1,
         {0xAC, 0x38, 0x00, 0x00}},
        {"1 bit, palette white then black, to 1: inverted", 1, 13, {gray(255), gray(0)},
         thirteenBits, 1, {0x53, 0xC0, 0x00, 0x00}},
        {"1 bit, palette black then white, to 1: copied", 1, 13, {gray(0), gray(255)},
         thirteenBits, 1, {0xAC, 0x38, 0x00, 0x00}},
        {"1 bit, palette of two lights, to 1: all set within the width", 1, 13,
         {gray(128), gray(200)}, thirteenBits, 1, {0xFF, 0xF8, 0x00, 0x00}},
        {"1 bit, palette of two darks, to 1: all clear", 1, 13, {gray(127), gray(5)},
         thirteenBits, 1, {0x00, 0x00, 0x00, 0x00}},
        {"1 bit, one entry, to 1: index 1 reads the record's zero", 1, 13, {gray(255)},
         thirteenBits, 1, {0x53, 0xC0, 0x00, 0x00}},
        {"1 bit, no palette, to 1, a whole byte", 1, 8, {}, {0x5A, 0xFF, 0xFF, 0xFF}, 1,
         {0x5A, 0x00, 0x00, 0x00}},
        {"1 bit, no palette, to 1, 32 pixels fill the stride", 1, 32, {}, {0x01, 0x80, 0xFE, 0x7F},
         1, {0x01, 0x80, 0xFE, 0x7F}},
        {"1 bit, palette white then black, to 8", 1, 13, {gray(255), gray(0)}, thirteenBits, 8,
         {0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00}},
        {"8 bits, gray palette nudged at 0x40, to 8", 8, 5, nudgedGrayPalette(),
         {0x3F, 0x40, 0x41, 0x00, 0xFF, 0xEE, 0xEE, 0xEE}, 8,
         {0x3F, 0x41, 0x41, 0x00, 0xFF, 0x00, 0x00, 0x00}},
        {"8 bits, short gray palette, to 8", 8, 5, shortGrayPalette(),
         {0x00, 0x01, 0x03, 0x04, 0xFF, 0xEE, 0xEE, 0xEE}, 8,
         {0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"8 bits, short gray palette, to 24", 8, 2, shortGrayPalette(), {0x02, 0x80, 0xEE, 0xEE}, 24,
         {0x02, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"8 bits, no palette, to 1, nine pixels", 8, 9, {},
         {0x80, 0x7F, 0xFF, 0x00, 0x80, 0x80, 0x00, 0x81, 0x90, 0xEE, 0xEE, 0xEE}, 1,
         {0xAD, 0x80, 0x00, 0x00}},
        // Grays 128, 127, 76, 150, 29, 255, 128, 128 and 200.
        {"24 bits to 1, nine pixels", 24, 9, {},
         {0x80, 0x80, 0x80, 0x7F, 0x7F, 0x7F, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF,
          0xFF, 0xFF, 0xFF, 0x80, 0x80, 0x7F, 0x7F, 0x80, 0x80, 0xC8, 0xC8, 0xC8, 0xEE},
         1, {0x97, 0x80, 0x00, 0x00}},
        {"24 bits to 24, padding past the pixels cleared", 24, 1, {}, {0x01, 0x02, 0x03, 0xEE}, 24,
         {0x01, 0x02, 0x03, 0x00}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = makeImage(c.width, 1, c.sourceBits, c.palette, c.row);
        EXPECT_EQ(convertStrip(image.get(), c.targetBits, 1, 0), c.expected);
    }
}

// A palette set between two strips of one conversion applies to the later strip.
TEST(HostConvertTables, EachStripReadsThePaletteItMeets)
{
    auto image = makeImage(2, 1, 8, grayPalette(), {0x10, 0x20, 0xEE, 0xEE});
    EXPECT_EQ(convertStrip(image.get(), 8, 1, 0), (Bytes{0x10, 0x20, 0x00, 0x00}));
    std::vector<PaletteEntry> changed = grayPalette();
    changed[0x20] = gray(0x99);
    ASSERT_EQ(kernelSetPalette(&image->record.bitmap, changed.data(), 256), 1);
    EXPECT_EQ(convertStrip(image.get(), 8, 1, 0), (Bytes{0x10, 0x99, 0x00, 0x00}));
}

}  // namespace
