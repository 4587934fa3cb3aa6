/*
 * Loads small PNM files, written as literals, through the module's load entry and checks what
 * arrives at the host: the row bytes, the palette and the number of bytes each read asks for. The
 * fixture wires up a request, a fake image and a log of stream calls; load() or prepare() plus
 * hostCallLoad() fills them, and a test then inspects image.deliveries and the recorded raster
 * reads. Read sizes matter as much as pixels here, because a row must not take bytes that lie
 * behind it. The last test leaves the load entry out and calls the header reader and the row
 * decoder directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filter/image_size.h"
#include "filter/protocol.h"
#include "pnm/codec.h"
#include "runtime/context.h"
#include "tests/support/load_fixture_test.h"
#include "toolkit/host/protocol_check.h"

namespace {

using std::string;
using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;
// A std::string, so that "P1" + LF concatenates. It has to stand above decodeCases, since the
// globals of one file are initialized from top to bottom and the table is built from it.
const string LF = "\n";

// One file with what the host must see of it. The dimensions and depth describe the host's image,
// so bitsPerPixel is 1, 8 or 24 even where the file holds two-byte samples.
struct DecodeCase {
    const char* what;
    // Literals with a \x00 in them carry the s suffix: converted from a plain char pointer, the
    // string would end at its first zero byte and the raster would come out short.
    string file;
    std::int32_t width, height, bitsPerPixel;
    // A file that ends inside a row gives BadFormat. Rows finished before that point have been
    // delivered already and are still listed in rows.
    std::int32_t result;
    std::vector<Bytes> rows;               // every delivered row, padding included
    std::vector<std::int32_t> readSizes;   // the counts asked for after the seek to the raster
};

// A plain sample takes at least one byte, so a read that asks for no more bytes than samples are
// missing cannot run past the row. In the first case the raster is "0 1 0", a line feed, "1 0 1":
// 3 bytes give "0 1" and leave one pixel, 1 gives the space, 1 gives the "0". The second row takes
// 3 (line feed, "1", space), 2 ("0", space) and 1 ("1"), hence {3, 1, 1, 3, 2, 1}. The pixels 0 1
// 0 are inverted to the bits 101, which is 0xA0.
const DecodeCase decodeCases[] = {
    {"ASCII bitmap, inverted, reads bounded by the missing pixels",
     "P1" + LF + "3 2" + LF + "0 1 0" + LF + "1 0 1" + LF, 3, 2, 1, Success,
     {{0xA0, 0, 0, 0}, {0x40, 0, 0, 0}}, {3, 1, 1, 3, 2, 1}},
    {"ASCII bitmap: a comment's digits are no pixels, its reads bounded as any",
     "P1 4 2" + LF + "0 1 # 1111" + LF + "1 0" + LF + "0 0 1 1" + LF, 4, 2, 1, Success,
     {{0x90, 0, 0, 0}, {0xC0, 0, 0, 0}}, {4, 2, 2, 2, 2, 1, 1, 4, 2, 1, 1}},
    {"ASCII bitmap without enough pixels", "P1 3 1 0 1", 3, 1, 1, BadFormat, {}, {3, 1}},
    {"binary bitmap, complemented", "P4" + LF + "8 1" + LF + "\x0F", 8, 1, 1, Success,
     {{0xF0, 0, 0, 0}}, {1}},
    {"binary bitmap: the padding bits are complemented too", "P4 5 2 \x07\xFF", 5, 2, 1, Success,
     {{0xF8, 0, 0, 0}, {0x00, 0, 0, 0}}, {1, 1}},
    {"ASCII pixmap: samples saturate at 255, reads bounded by the missing samples",
     "P3 2 1 255 255 0 10  7 300 9" + LF, 2, 1, 24, Success,
     {{255, 0, 10, 7, 255, 9, 0, 0}}, {6, 2, 2, 3, 2, 2, 1}},
    {"ASCII pixmap clamped to the maximum", "P3 2 1 100 255 0 10  7 300 209" + LF, 2, 1, 24,
     Success, {{100, 0, 10, 7, 100, 100, 0, 0}}, {6, 2, 2, 3, 2, 2, 1, 1, 1}},
    {"ASCII graymap: 256 and more, however many digits, is 255",
     "P2 7 1 255 255 256 300 999 1000 0256 99999999999 ", 7, 1, 8, Success,
     {{255, 255, 255, 255, 255, 255, 255, 0}}, {7, 6, 4, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"ASCII graymap: saturated, then clamped to the maximum", "P2 3 1 9 12 65536 4 ", 3, 1, 8, Success,
     {{9, 9, 4, 0}}, {3, 2, 2, 2, 1, 1}},
    {"ASCII graymap whose last sample has no separator", "P2 2 1 255 10 20", 2, 1, 8, BadFormat,
     {}, {2, 2, 1, 1}},
    {"ASCII graymap: a comment line between rows", "P2 2 2 255 1 2" + LF + "# c" + LF + "3 4 ",
     2, 2, 8, Success, {{1, 2, 0, 0}, {3, 4, 0, 0}}, {2, 1, 1, 2, 2, 2, 1, 1}},
    {"ASCII pixmap: a comment right after a digit completes it at its line feed",
     "P3 1 1 255 7#a" + LF + "8 9#" + LF + "EXTRA", 1, 1, 24, Success, {{7, 8, 9, 0}}, {3, 3, 1, 1, 1}},
    {"ASCII pixmap: a comment spanning reads, digits in it", "P3 2 1 255 1 2 # 99 99" + LF + "3 4 5 6 ",
     2, 1, 24, Success, {{1, 2, 3, 4, 5, 6, 0, 0}}, {6, 2, 2, 2, 2, 3, 2, 1}},
    {"ASCII graymap whose last sample's comment never ends", "P2 1 1 255 5# never closed", 1, 1, 8,
     BadFormat, {}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"ASCII graymap across lines", "P2" + LF + "3 2" + LF + "9" + LF + " 1 2" + LF + "3" + LF + "4 5 6" + LF,
     3, 2, 8, Success, {{1, 2, 3, 0}, {4, 5, 6, 0}}, {3, 2, 1, 1, 3, 2, 1}},
    {"ASCII graymap: samples of one to four digits, every separator, several in one read",
     "P2 8 1 255 1 22 255 0300 7\t9\r\n10 1000 ", 8, 1, 8, Success,
     {{1, 22, 255, 255, 7, 9, 10, 255}}, {8, 6, 4, 2, 2, 1, 1, 1, 1, 1}},
    {"binary graymap clamped to 15", "P5 3 1 15 \x00\x0F\xC8"s, 3, 1, 8, Success,
     {{0, 15, 15, 0}}, {3}},
    {"binary graymap under maximum 0", "P5 2 1 0 \x05\x00"s, 2, 1, 8, Success, {{0, 0, 0, 0}}, {2}},
    // The clamp at maxima on either side of 128 and right below 255, each sample above it held to it.
    {"binary graymap clamped to 1", "P5 4 1 1 \x00\x01\x02\xFF"s, 4, 1, 8, Success, {{0, 1, 1, 1}}, {4}},
    {"binary pixmap clamped to 127", "P6 2 1 127 \x00\x7F\x80\xFF\x7E\x81"s, 2, 1, 24, Success,
     {{0, 127, 127, 127, 126, 127, 0, 0}}, {6}},
    {"binary graymap of 33 samples clamped to 248",
     "P5 33 1 248 \xDF\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
     "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF"s, 33, 1, 8, Success,
     {{223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241,
       242, 243, 244, 245, 246, 247, 248, 248, 248, 248, 248, 248, 248, 248, 0, 0, 0}}, {33}},
    {"binary pixmap clamped to 254", "P6 2 1 254 \xFD\xFE\xFF\xFF\x00\x80"s, 2, 1, 24, Success,
     {{253, 254, 254, 254, 0, 128, 0, 0}}, {6}},
    {"ASCII graymap clamped to 254", "P2 3 1 254 253 254 255 ", 3, 1, 8, Success, {{253, 254, 254, 0}},
     {3, 3, 2, 1, 1, 1, 1}},
    {"ASCII pixmap clamped to 1", "P3 1 1 1 0 1 2" + LF, 1, 1, 24, Success, {{0, 1, 1, 0}}, {3, 2, 1}},
    {"ASCII pixmap clamped to 248", "P3 2 1 248 247 248 249 255 0 300" + LF, 2, 1, 24, Success,
     {{247, 248, 248, 248, 0, 248, 0, 0}}, {6, 4, 2, 3, 3, 1, 1, 1, 1}},
    {"binary pixmap in file order", "P6 1 2 255 \x01\x02\x03\xFA\xFB\xFC", 1, 2, 24, Success,
     {{1, 2, 3, 0}, {0xFA, 0xFB, 0xFC, 0}}, {3, 3}},
    {"binary graymap with a short last row", "P5 2 2 255 \x01\x02\x03", 2, 2, 8, BadFormat,
     {{1, 2, 0, 0}}, {2, 2}},
    {"binary pixmap with a short row", "P6 2 1 255 \x01\x02\x03", 2, 1, 24, BadFormat, {}, {6}},
    {"binary bitmap with nothing after the header", "P4 8 1 ", 8, 1, 1, BadFormat, {}, {1}},
    // Two-byte samples, most significant first, reach the row as (s x 255 + max / 2) / max
    // after the clamp to the maximum; a binary row is one read of all its bytes.
    {"16-bit binary graymap of odd width", "P5 3 1 65535 \x00\x00\x80\x80\xFF\xFF"s, 3, 1, 8, Success,
     {{0, 128, 255, 0}}, {6}},
    {"binary graymap of maximum 256, a sample above it", "P5 5 1 256 \x00\x00\x00\x01\x00\x80\x01\x00\x01\x2C"s,
     5, 1, 8, Success, {{0, 1, 128, 255, 255, 0, 0, 0}}, {10}},
    {"10-bit binary pixmap, a sample above the maximum",
     "P6 2 1 1023 \x03\xFF\x02\x00\x00\x01\x07\xD0\x00\x00\x00\x04"s, 2, 1, 24, Success,
     {{255, 128, 0, 255, 0, 1, 0, 0}}, {12}},
    {"16-bit binary pixmap, two rows", "P6 1 2 65535 \x01\x01\x7F\xFF\xFF\xFE\x00\x00\x00\x80\x80\x00"s,
     1, 2, 24, Success, {{1, 127, 255, 0}, {0, 0, 128, 0}}, {6, 6}},
    {"16-bit binary graymap with a short row", "P5 2 1 65535 \x00\x01\x02"s, 2, 1, 8, BadFormat, {}, {4}},
    {"16-bit plain graymap", "P2 3 1 65535 65535 0 32896 ", 3, 1, 8, Success, {{255, 0, 128, 0}},
     {3, 3, 2, 1, 1, 1, 1, 1, 1}},
    {"16-bit plain graymap: samples saturate at 65535", "P2 2 1 65535 99999999 70000 ", 2, 1, 8, Success,
     {{255, 255, 0, 0}}, {2, 2, 2, 2, 2, 1, 1, 1, 1, 1}},
    {"plain pixmap of maximum 1000, a sample above it", "P3 1 1 1000 1000 500 1001" + LF, 1, 1, 24, Success,
     {{255, 128, 255, 0}}, {3, 3, 2, 2, 1, 1, 1, 1}},
};

class PnmReadStrip : public LoadFixtureTest {};

// Runs the whole table through the load entry. Since each row is compared with its padding, a
// wrong stride or a leftover byte behind the pixels fails as surely as a wrong sample.
TEST_F(PnmReadStrip, DecodesEveryVariantToTheHostsRowLayout)
{
    for (const DecodeCase& c : decodeCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.file, c.width, c.height, c.bitsPerPixel), c.result);
        // This has to be an ASSERT: the loop below indexes deliveries by the expected row count,
        // and a load that stopped early would be read out of range.
        ASSERT_EQ(image.deliveries.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(image.deliveries[i].bytes, c.rows[i]) << "row " << i;
        // Also checked for the failing cases, where the last entry is a read that met the end of
        // the file. "P2 2 1 255 10 20" shows it: 2, 2 and 1 bytes use up "10 20", and one more is
        // asked for in search of the separator.
        EXPECT_EQ(rasterReadSizes(), c.readSizes);
    }
}

// The bitmap "feep" as other projects' test suites hold it, with a comment of 24 digits between
// two rows of its raster.
TEST_F(PnmReadStrip, TheFeepBitmapWithAnAllDigitCommentInItsRaster)
{
    // The comment line has exactly as many digits as a row has pixels, so a decoder that took them
    // for pixels would produce one full extra row and shift those below it.
    const string feep = "P1" + LF + "# feep.pbm" + LF + "24 7" + LF +
                        "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" + LF +
                        "0 1 1 1 1 0 0 1 1 1 1 0 0 1 1 1 1 0 0 1 1 1 1 0" + LF +
                        "# 111111111111111111111111" + LF +
                        "0 1 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 0 0 1 0 0 1 0" + LF +
                        "0 1 1 1 0 0 0 1 1 1 0 0 0 1 1 1 0 0 0 1 1 1 1 0" + LF +
                        "0 1 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 0" + LF +
                        "0 1 0 0 0 0 0 1 1 1 1 0 0 1 1 1 1 0 0 1 0 0 0 0" + LF +
                        "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" + LF;
    ASSERT_EQ(load(feep, 24, 7, 1), Success);
    // 24 pixels fill three bytes and the fourth is padding. The second row starts 0 1 1 1 1 0 0 1,
    // which is 0x79, and inverted 0x86.
    const std::vector<Bytes> rows = {
        {0xFF, 0xFF, 0xFF, 0}, {0x86, 0x18, 0x61, 0}, {0xBE, 0xFB, 0xED, 0}, {0x8E, 0x38, 0xE1, 0},
        {0xBE, 0xFB, 0xEF, 0}, {0xBE, 0x18, 0x6F, 0}, {0xFF, 0xFF, 0xFF, 0},
    };
    ASSERT_EQ(image.deliveries.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(image.deliveries[i].bytes, rows[i]) << "row " << i;
    // The last row's final digit is the last byte taken: its line feed stays in the file.
    const std::size_t headerLength = 19;
    // The header is 3 bytes of magic, 11 of comment and 5 of dimensions, 19 with their line feeds.
    // The comment inside the raster is counted, because its bytes have to be read to be skipped.
    EXPECT_EQ(rasterBytesRead(), static_cast<std::int32_t>(feep.size() - headerLength - 1));
}

// Each file carries more bytes after its raster, and the load has to succeed without touching
// them. The sum of the raster reads shows this even where the surplus would not change a pixel.
TEST_F(PnmReadStrip, NeverReadsPastTheLastRowsOwnBytes)
{
    const struct {
        const char* what;
        string file;
        std::int32_t width, height, bitsPerPixel;
        // Counted from the end of the header. A plain bitmap ends with its last digit, so six
        // pixels and five spaces make 11. A plain graymap or pixmap also needs the byte that ends
        // its last number, so "1 2 3 4 " makes 8. If a comment ends that number, it is read
        // through its line feed: "5# c" and the line feed make 5. Binary rows are whole bytes: 9
        // pixels of P4 take 2.
        std::int32_t rasterBytes;
    } cases[] = {
        {"P1", "P1 3 2 0 1 0 1 1 1 trailing 0 1", 3, 2, 1, 11},
        {"P2", "P2 2 2 255 1 2 3 4 5 6 7", 2, 2, 8, 8},
        {"P3", "P3 1 1 255 1 2 3" + LF + "4 5 6", 1, 1, 24, 6},
        {"P1 with a comment after its last pixel", "P1 2 1 0 # 1" + LF + "1 # 0" + LF + "0", 2, 1, 1, 7},
        {"P2 whose last sample a comment ends", "P2 1 1 255 5# c" + LF + "6 7", 1, 1, 8, 5},
        {"P4", "P4 9 1 \xAA\x80\xFF\xFF", 9, 1, 1, 2},
        {"P5", "P5 2 2 255 abcdEXTRA", 2, 2, 8, 4},
        {"P6", "P6 1 1 255 rgbEXTRA", 1, 1, 24, 3},
        {"P5 of two-byte samples", "P5 1 2 300 \x00\x01\x00\x02EXTRA"s, 1, 2, 8, 4},
        {"P6 of two-byte samples", "P6 1 1 65535 rrggbbEXTRA", 1, 1, 24, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.file, c.width, c.height, c.bitsPerPixel), Success);
        EXPECT_EQ(rasterBytesRead(), c.rasterBytes);
    }
}

// Every sample of several maxima, and one above each that two bytes hold, through a binary
// graymap row.
TEST_F(PnmReadStrip, ReducesEveryTwoByteSampleWithRounding)
{
    // 256 is the smallest maximum that needs two bytes per sample and 65535 the largest that two
    // bytes hold.
    for (const std::int32_t maxValue : {256, 257, 1000, 1023, 4095, 65534, 65535}) {
        SCOPED_TRACE("maximum " + std::to_string(maxValue));
        // Samples 0 to maxValue + 1 make maxValue + 2 columns. At 65535 no two-byte value lies
        // above the maximum, so the width stops at 65536 and only the samples up to the maximum
        // are tried.
        const std::int32_t width = std::min(maxValue + 2, 65536);
        string file = "P5 " + std::to_string(width) + " 1 " + std::to_string(maxValue) + " ";
        Bytes expected;
        for (std::int32_t s = 0; s < width; ++s) {
            // The high byte goes first. Sample 300 becomes 0x01 0x2C.
            file += static_cast<char>(s >> 8);
            file += static_cast<char>(s & 0xFF);
            const std::int32_t clamped = std::min(s, maxValue);
            // Adding half the maximum before the division rounds to the nearest level. At maximum
            // 1000, sample 500 gives (127500 + 500) / 1000 = 128, where plain division would give
            // 127. The largest product, 65535 x 255, still fits in 32 bits.
            expected.push_back(static_cast<std::uint8_t>((clamped * 255 + maxValue / 2) / maxValue));
        }
        // Rows are padded with zeros to a multiple of four bytes: a width of 258 becomes 260.
        expected.resize(static_cast<std::size_t>((width + 3) / 4 * 4), 0);
        ASSERT_EQ(load(file, width, 1, 8), Success);
        ASSERT_EQ(image.deliveries.size(), 1u);
        const Bytes& got = image.deliveries[0].bytes;
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t s = 0; s < expected.size(); ++s) {
            // Stops at the first difference, since one wrong formula could otherwise print tens of
            // thousands of lines. The int{} makes the bytes print as numbers and not as
            // characters.
            if (got[s] != expected[s]) {
                ADD_FAILURE() << "sample " << s << ": " << int{got[s]} << ", not " << int{expected[s]};
                break;
            }
        }
    }
}

// With no columns the host still gets one call per row, so its row count comes out right, but the
// calls carry no bytes and the raster is not read at all.
TEST_F(PnmReadStrip, AnImageOfWidthZeroDeliversEveryRowEmpty)
{
    EXPECT_EQ(load("P5 0 3 255 ", 0, 3, 8), Success);
    ASSERT_EQ(image.deliveries.size(), 3u);
    for (const StripDelivery& delivery : image.deliveries) {
        EXPECT_EQ(delivery.rowCount, 1);
        EXPECT_TRUE(delivery.bytes.empty());
    }
    EXPECT_TRUE(rasterReadSizes().empty());
}

// Gray levels go into the palette unscaled: entry i has level i, so a graymap of maximum 15 fills
// entries 0 to 15 and its brightest entry is 15, not 255.
TEST_F(PnmReadStrip, BuildsThePaletteOfEachKind)
{
    const struct {
        const char* what;
        string file;
        std::int32_t width, bitsPerPixel;
        // The maximum plus one, as level 0 counts too. Two-byte samples are reduced to 8 bits on
        // load, so maxima from 256 up give 256 entries and not one for each level in the file.
        std::int32_t colorCount;
    } cases[] = {
        {"bitmap", "P4 8 1 \x00"s, 8, 1, 2},
        {"graymap of maximum 15", "P5 1 1 15 \x01", 1, 8, 16},
        {"graymap of maximum 0", "P2 1 1 0 0 ", 1, 8, 1},
        {"graymap of maximum 255", "P5 1 1 255 \x01", 1, 8, 256},
        {"graymap of maximum 256: the 256 levels of its 8-bit samples", "P5 1 1 256 \x00\x01"s, 1, 8, 256},
        {"graymap of maximum 65535", "P2 1 1 65535 7 ", 1, 8, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load(c.file, c.width, 1, c.bitsPerPixel), Success);
        EXPECT_EQ(image.record.bitmap.colorCount, c.colorCount);
        // Goes over all 256 entries and not just the first colorCount, so that anything left
        // behind the used part is noticed; there the expected level stays 0.
        for (std::int32_t i = 0; i < 256; ++i) {
            const PaletteEntry& entry = image.record.palette[i];
            std::uint8_t level = 0;
            // Entry 1 is white and entry 0 black. That matches the inverted bitmap rows: a file's
            // 1 means black and arrives as bit 0.
            if (c.bitsPerPixel == 1) level = i == 1 ? 255 : 0;
            if (c.bitsPerPixel == 8 && i < c.colorCount) level = static_cast<std::uint8_t>(i);
            EXPECT_EQ(entry.color[0], level) << i;
            EXPECT_EQ(entry.color[1], level) << i;
            EXPECT_EQ(entry.color[2], level) << i;
            EXPECT_EQ(entry.reserved, 0) << i;
        }
    }
}

TEST_F(PnmReadStrip, APixmapGetsNoPalette)
{
    prepare("P6 1 1 255 rgb", 1, 1, 24);
    // 99 is a marker that no palette of these kinds would produce. The load is started by hand
    // after prepare() so that the marker can be set in between; finding it unchanged shows that
    // the count is not written for a pixmap.
    image.record.bitmap.colorCount = 99;
    EXPECT_EQ(hostCallLoad(fltLoad, &request), Success);
    EXPECT_EQ(image.record.bitmap.colorCount, 99);
}

// The row decoder on its own, over a strip buffer that still holds other bytes, as it does after
// an earlier row: a bitmap row changes only its own pixels' bits, the rest of its last byte
// included, and a plain row that ends unfinished keeps the sample it was in, as it stood, with
// no clamp.
TEST_F(PnmReadStrip, WritesOnlyTheRowsOwnPixelsAndKeepsAnUnfinishedSample)
{
    // The filler 0x5A is 01011010 in bits. The pixels 0 1 0 are inverted to 101 and replace its
    // top three bits, giving 10111010, which is 0xBA; cut after one pixel, only the top bit
    // changes, giving 0xDA. Plain gray and colour rows differ: the bytes behind the last sample
    // become 0, not 0x5A. An unfinished 30 under maximum 9 stays 30, as the clamp is not reached,
    // while an unfinished two-byte 32896 is still reduced to 128.
    const struct {
        const char* what;
        string file;
        std::int32_t result;
        Bytes strip;  // the strip buffer afterwards, from 0x5A in every byte
    } cases[] = {
        {"P1 row ending inside its byte", "P1 3 1 0 1 0 ", Success, {0xBA, 0x5A, 0x5A, 0x5A}},
        {"P1 row ending inside its second byte", "P1 11 1 1 1 1 1 0 0 0 0 0 1 1 ", Success,
         {0x0F, 0x9A, 0x5A, 0x5A}},
        {"P1 row cut after one pixel", "P1 3 1 0", ReadFailed, {0xDA, 0x5A, 0x5A, 0x5A}},
        {"P2 row cut inside a sample by the file's end", "P2 3 1 255 12 34", ReadFailed, {12, 34, 0, 0}},
        {"P2 row cut inside a sample by a letter", "P2 3 1 255 12 3x 5 ", ReadFailed, {12, 3, 0, 0}},
        {"P2 row cut inside a sample above the maximum", "P2 2 1 9 7 30", ReadFailed, {7, 30, 0, 0}},
        {"P3 row cut inside its second pixel", "P3 2 1 255 1 2 3 45", ReadFailed, {1, 2, 3, 45, 0, 0, 0, 0}},
        {"P2 row of two-byte samples cut inside one", "P2 2 1 65535 65535 32896", ReadFailed, {255, 128, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t handle = openFixture(c.file);
        FilterState state{};
        ASSERT_EQ(pnmReadHeader(handle, &state), Success);
        // Set here because the test takes the place of the load entry; the strip buffer below is
        // sized from it.
        state.bytesPerLine = bytesPerLineFor(state.width, state.bitsPerPixel);
        Bytes strip(static_cast<std::size_t>(state.bytesPerLine), 0x5A);
        // Room for one row as the file stores it, which for two-byte samples is larger than the
        // row the host gets.
        Bytes raw(static_cast<std::size_t>(state.codecRowBytes));
        // The decoder reads from wherever the stream stands, so the stream is put on the raster's
        // first byte before the call.
        ASSERT_EQ(streamSeek(handle, state.headerLength, 0), state.headerLength);
        // The decoder's own answer for a cut row is ReadFailed; through the load entry a file cut
        // in this way is reported as BadFormat, as in decodeCases.
        EXPECT_EQ(pnmReadStrip(handle, &state, strip.data(), raw.data()), c.result);
        EXPECT_EQ(strip, c.strip);
    }
}

}  // namespace
