// Palettes and widths at the edges of the row copies and lookup tables: every result worked out
// by hand from the gray weights, the threshold 128 and the stride.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert_fixture.h"
#include "toolkit/host/host_convert.h"

namespace {

PaletteEntry gray(std::uint8_t level)
{
    return PaletteEntry{{level, level, level}, 0};
}

// 13 pixels of 1 bit: 1010 1100 0011 1, then set bits and a stray byte past the width.
const Bytes thirteenBits = {0xAC, 0x3F, 0xEE, 0xEE};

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
    expectRowConversions({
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
    });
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

// A palette whose first `kept` entries are grays that keep their sample; past them, either the
// record's zeros (a graymap loaded with the maximum kept - 1) or, for a full palette, each
// entry the gray of the next sample.
struct KeptPalette {
    const char* name;
    bool full;
};

std::vector<PaletteEntry> keptPalette(std::int32_t kept, bool full)
{
    std::vector<PaletteEntry> entries;
    const std::int32_t count = full ? 256 : kept;
    for (std::int32_t s = 0; s < count; ++s) {
        entries.push_back(gray(static_cast<std::uint8_t>(s < kept ? s : s + 1)));
    }
    return entries;
}

// What the palette gives sample s: the sample itself below `kept`, else zero or the next sample.
std::uint8_t keptGray(std::int32_t kept, bool full, std::uint8_t s)
{
    if (s < kept) return s;
    return full ? static_cast<std::uint8_t>(s + 1) : 0;
}

const std::uint8_t* rowAtPointer(std::uintptr_t user, std::int32_t)
{
    return *reinterpret_cast<const std::uint8_t* const*>(user);
}

// 8 to 8 through a palette that keeps only its first entries: rows whose samples all stay below
// them may be copied, any other row goes through the palette. Every number of kept entries, rows
// of lengths around sixteen and sixty-four bytes starting at any alignment, a row of every sample
// value and rows with one sample past the kept entries at the edges of those steps.
TEST(HostConvertTables, PaletteKeepingItsFirstEntries)
{
    const KeptPalette palettes[] = {{"entries past the kept ones unset", false},
                                    {"entries past the kept ones the next gray", true}};
    const std::int32_t widths[] = {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 47, 48, 49,
                                   63, 64, 65, 79, 80, 81, 127, 128, 129, 143, 255, 256, 257};
    for (const KeptPalette& palette : palettes) {
        for (std::int32_t kept = palette.full ? 0 : 1; kept <= 256; ++kept) {
            const std::vector<PaletteEntry> entries = keptPalette(kept, palette.full);
            for (std::int32_t width : widths) {
                SCOPED_TRACE(::testing::Message() << palette.name << ", " << kept
                                                  << " kept, width " << width);
                const auto stride = static_cast<std::int32_t>(hostRowStride(width, 8));
                auto format = makeImage(width, 1, 8, entries, Bytes(static_cast<std::size_t>(stride), 0));
                HostBitmap* bitmap = &format->record.bitmap;
                const auto param1 = reinterpret_cast<std::uintptr_t>(format.get());
                std::uintptr_t context = 0;
                void* buffer = nullptr;
                std::uintptr_t extra = 0;
                std::uint32_t flags = 0;
                ASSERT_EQ(hostBeginConvert(bitmap, &context, 8, &flags, &buffer, 1, param1, 0, &extra),
                          Success);

                // Samples cycling through every value below the kept entries (every value at all
                // in a row of 256 when none is past them), then the same with one sample changed.
                Bytes below(static_cast<std::size_t>(width));
                const std::int32_t cycle = kept > 0 ? kept : 256;
                for (std::int32_t x = 0; x < width; ++x) {
                    below[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x * 37 + kept) % cycle);
                }
                std::vector<Bytes> rows = {below};
                if (width >= 256) {
                    Bytes every(static_cast<std::size_t>(width));
                    for (std::size_t x = 0; x < every.size(); ++x) every[x] = static_cast<std::uint8_t>(x);
                    rows.push_back(every);
                }
                if (kept < 256) {
                    for (std::int32_t x = 0; x < width; ++x) {
                        if (x % 16 != 0 && x % 16 != 15 && x != width - 1) continue;
                        for (const std::int32_t past : {kept, 255}) {
                            Bytes row = below;
                            row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(past);
                            rows.push_back(row);
                        }
                    }
                }

                Bytes source(static_cast<std::size_t>(width) + 16);
                for (const Bytes& row : rows) {
                    Bytes expected(static_cast<std::size_t>(stride), 0);
                    for (std::size_t x = 0; x < row.size(); ++x) {
                        expected[x] = keptGray(kept, palette.full, row[x]);
                    }
                    for (std::size_t offset = 0; offset < 16; offset += offset < 4 ? 1 : 5) {
                        std::memset(source.data(), 0xFF, source.size());
                        if (width > 0) std::memcpy(source.data() + offset, row.data(), row.size());
                        const std::uint8_t* start = source.data() + offset;
                        std::memset(buffer, 0xCD, static_cast<std::size_t>(stride));
                        ASSERT_EQ(hostConvertStripFrom(context, buffer, 0, 1, *format,
                                                       RowSource{rowAtPointer,
                                                                 reinterpret_cast<std::uintptr_t>(&start)}),
                                  Success);
                        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
                        ASSERT_EQ(Bytes(bytes, bytes + stride), expected) << "offset " << offset;
                    }
                }
                EXPECT_EQ(hostEndConvert(bitmap, &context, &flags, &buffer, &extra), Success);
            }
        }
    }
}

}  // namespace

namespace {

// Rows of a converted copy, one after the other at `stride`.
struct ConvertedRows {
    const Bytes* bytes;
    std::size_t stride;
};

const std::uint8_t* convertedRowAt(std::uintptr_t user, std::int32_t storedRow)
{
    const auto* rows = reinterpret_cast<const ConvertedRows*>(user);
    return rows->bytes->data() + static_cast<std::size_t>(storedRow) * rows->stride;
}

// A pixmap's rows converted ahead with hostConvertRow reach the save as the host's own
// conversion of the pixmap gives them, padding and all, at both smaller depths; a source
// converted to one depth cannot feed a save that asks for the other.
TEST(HostConvertAhead, PixmapRowsConvertedAheadAreTheStripsOfTheConversion)
{
    constexpr std::int32_t width = 37;  // 111 bytes a row, a 1-bit row of 5 bytes less 3 bits
    constexpr std::int32_t height = 3;
    const auto stride = static_cast<std::size_t>(hostRowStride(width, 24));
    Bytes pixels(stride * height, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 3; ++i) {
        for (std::size_t y = 0; y < height; ++y) pixels[y * stride + i] = static_cast<std::uint8_t>(i * 97 + y * 31);
    }
    auto image = makeImage(width, height, 24, {}, pixels);
    for (const std::int32_t bits : {8, 1}) {
        SCOPED_TRACE(::testing::Message() << "to " << bits << " bits");
        const Bytes expected = convertStrip(image.get(), bits, height, 0);
        const auto convertedStride = static_cast<std::size_t>(hostRowStride(width, bits));
        Bytes converted(convertedStride * height, 0xCD);
        for (std::size_t y = 0; y < height; ++y) {
            hostConvertRow(*image, bits, pixels.data() + y * stride, converted.data() + y * convertedStride);
        }
        EXPECT_EQ(converted, expected);

        const ConvertedRows rows{&converted, convertedStride};
        for (const std::int32_t asked : {8, 1}) {
            std::uintptr_t context = 0;
            void* buffer = nullptr;
            std::uintptr_t extra = 0;
            std::uint32_t flags = 0;
            ASSERT_EQ(hostBeginConvert(&image->record.bitmap, &context, asked, &flags, &buffer, height,
                                       reinterpret_cast<std::uintptr_t>(image.get()), 0, &extra),
                      Success);
            std::memset(buffer, 0xCD, static_cast<std::size_t>(hostRowStride(width, asked)) * height);
            RowSource source{convertedRowAt, reinterpret_cast<std::uintptr_t>(&rows)};
            source.convertedTo = bits;
            const std::int32_t answer = hostConvertStripFrom(context, buffer, 0, height, *image, source);
            if (asked == bits) {
                EXPECT_EQ(answer, Success);
                const auto* strip = static_cast<const std::uint8_t*>(buffer);
                EXPECT_EQ(Bytes(strip, strip + expected.size()), expected);
            } else {
                EXPECT_EQ(answer, Failure) << "rows of " << bits << " bits asked for at " << asked;
            }
            EXPECT_EQ(hostEndConvert(&image->record.bitmap, &context, &flags, &buffer, &extra), Success);
        }
    }
}

}  // namespace
