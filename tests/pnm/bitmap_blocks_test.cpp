// The plain bitmap reader's block path against its byte-by-byte twin: a pair of bytes that tell
// every class apart ("0", "1", each separator, the comment start, a digit of no bitmap, a letter,
// NUL and bytes with the top bit set) at every place in rows of widths on either side of a byte
// and of a block, so that it meets every alignment of the reads' blocks and every pixel of the
// row; and the block classifier alone, byte value by byte value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/image_size.h"
#include "filter/protocol.h"
#include "pnm/bitmap_blocks.h"
#include "pnm/codec.h"
#include "pnm/separators.h"
#include "platform/processor_features.h"
#include "runtime/context.h"
#include "tests/pnm/one_row_read.h"
#include "tests/support/host_streams_test.h"

namespace {


const std::uint8_t tellingBytes[] = {'0', '1', 9, 10, 13, 32, 255, '#', '2', 'a', 0, 0x80, '/'};

// Pixels of no pattern a byte or a block repeats, so that a bit put in the wrong place shows.
std::uint8_t pixelDigit(std::size_t i)
{
    return ((i * 7 + i / 3) % 5) < 2 ? '1' : '0';
}

class PnmBitmapBlocks : public HostStreamsTest {
protected:
    void TearDown() override
    {
        pnmTakeBitmapPixelsBlockwise = true;
        HostStreamsTest::TearDown();
    }

    // One row. The row buffer holds "0"s past the bytes a read gives, so that a block that
    // reached beyond them would take pixels that are not there.
    RowOutcome readRow(const std::string& header, const Bytes& raster, bool blockwise)
    {
        pnmTakeBitmapPixelsBlockwise = blockwise;
        const RowOutcome outcome = readOneRow(&streams, &handle, "window.pbm", header, raster, 32, '0');
        pnmTakeBitmapPixelsBlockwise = true;
        return outcome;
    }

    std::int32_t handle = -1;
};

TEST_F(PnmBitmapBlocks, EveryPairAtEveryPlaceReadsAsTheByteLoopReadsIt)
{
    std::size_t completed = 0;  // rows that both decoded whole
    std::size_t compared = 0;
    for (const std::size_t width : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 100}) {
        const std::string header = "P1 " + std::to_string(width) + " 1\n";
        // The pair goes after `place` pixels, from before the row's first pixel to past its
        // last; after it, pixels enough for the row, a line feed that ends any comment, and
        // pixels enough again.
        for (std::size_t place = 0; place <= width + 1; ++place) {
            for (const std::uint8_t first : tellingBytes) {
                for (const std::uint8_t second : tellingBytes) {
                    Bytes raster;
                    for (std::size_t i = 0; i < place; ++i) raster.push_back(pixelDigit(i));
                    raster.push_back(first);
                    raster.push_back(second);
                    for (std::size_t i = 0; i < width; ++i) raster.push_back(pixelDigit(place + i));
                    raster.push_back('\n');
                    for (std::size_t i = 0; i < width; ++i) raster.push_back(pixelDigit(i + 3));
                    const RowOutcome fast = readRow(header, raster, true);
                    const RowOutcome twin = readRow(header, raster, false);
                    ++compared;
                    if (!(fast == twin)) {
                        ADD_FAILURE() << header << "raster \"" << shownBytes(raster) << "\": the block path answers "
                                      << fast.result << ", its twin " << twin.result << "; strips "
                                      << shownBytes(fast.strip) << " and " << shownBytes(twin.strip) << "; reads "
                                      << fast.readSizes.size() << " and " << twin.readSizes.size();
                        return;
                    }
                    if (fast.result == Success) ++completed;
                }
            }
        }
    }
    // Not only refusals: most rows complete (every pair without "#" does, and most with it).
    EXPECT_GT(completed, compared / 2);
}

// Rows of separated pixels too, the way other writers space them: "0 1 0 ..." and "01\r\n".
TEST_F(PnmBitmapBlocks, SpacedPixelsReadAsTheByteLoopReadsThem)
{
    for (const std::size_t width : {15, 16, 17, 33, 100}) {
        for (const std::string& gap : {std::string(" "), std::string("\t"), std::string("\r\n"), std::string("\xFF")}) {
            for (std::size_t every = 1; every <= 5; ++every) {
                Bytes raster;
                for (std::size_t i = 0; i < width; ++i) {
                    raster.push_back(pixelDigit(i));
                    if (i % every == every - 1) raster.insert(raster.end(), gap.begin(), gap.end());
                }
                const std::string header = "P1 " + std::to_string(width) + " 1\n";
                const RowOutcome fast = readRow(header, raster, true);
                EXPECT_EQ(fast.result, Success) << shownBytes(raster);
                EXPECT_TRUE(fast == readRow(header, raster, false)) << shownBytes(raster);
            }
        }
    }
}

#if defined(PROCESSOR_SSE2_CODE)
__attribute__((target("sse2"), noinline)) BitmapBlock takeBlock(const Bytes& block)
{
    return pnmTakeBitmapBlock(block.data());
}

// Every byte value at every place of a block of pixels: taken exactly when it is a bitmap digit
// or a separator, its pixels first highest, 1 for white.
TEST(PnmBitmapBlock, TakesExactlyDigitsAndSeparatorsFirstPixelHighest)
{
    if (!processorHasSse2()) GTEST_SKIP() << "no SSE2 on this processor";
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const bool digit = byte == '0' || byte == '1';
        for (std::size_t place = 0; place < 16; ++place) {
            Bytes block(16);
            for (std::size_t i = 0; i < 16; ++i) block[i] = pixelDigit(i + place);
            block[place] = byte;
            std::uint32_t pixels = 0;
            std::int32_t count = 0;
            for (const std::uint8_t each : block) {
                if (each != '0' && each != '1') continue;
                pixels = pixels << 1 | (each == '0' ? 1u : 0u);
                ++count;
            }
            const BitmapBlock taken = takeBlock(block);
            if (digit || pnmIsSeparator(byte)) {
                EXPECT_EQ(taken.taken, count) << "byte " << value << " at " << place;
                EXPECT_EQ(taken.pixels, pixels) << "byte " << value << " at " << place;
            } else {
                EXPECT_EQ(taken.taken, -1) << "byte " << value << " at " << place;
            }
        }
    }
}
#endif

}  // namespace
