// The plain graymap and pixmap reader's block path against the byte-by-byte loop, its twin: a
// pair of bytes that tell every class apart at every place of rows whose text runs over several
// reads and blocks, rows of samples of every length drawn at random, and the block classifier
// alone, run length by run length at every place of a block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/protocol.h"
#include "pnm/codec.h"
#include "pnm/sample_blocks.h"
#include "pnm/separators.h"
#include "pnm/short_sample.h"
#include "platform/processor_features.h"
#include "runtime/context.h"
#include "tests/pnm/one_row_read.h"
#include "tests/support/host_streams_test.h"

namespace {

// Digits low and high, every separator, the comment start, a letter, NUL, the bytes right below
// '0' and above '9', '0' and '9' with the top bit set, vertical tab and form feed (no separators).
const std::uint8_t tellingBytes[] = {'0', '1', '7', '9', 9,    10,   13,   32,   255,
                                     '#', 'a', 0,   '/', ':', 0xB0, 0xB9, 0x0B, 0x0C};

// Headers of 24 samples a row (a first read of 24 bytes, so that a block fits in it and the
// text runs over into later reads), for maxima on either side of each kind's bounds.
const char* const headers[] = {"P2 24 1 1\n",   "P2 24 1 100\n",  "P2 24 1 255\n",  "P2 24 1 256\n",
                               "P2 24 1 9999\n", "P2 24 1 65535\n", "P3 8 1 255\n", "P3 8 1 65535\n"};

class PnmSampleBlocks : public HostStreamsTest {
protected:
    void TearDown() override
    {
        pnmTakeShortSamplesWordwise = true;
        pnmTakeSamplesBlockwise = true;
        HostStreamsTest::TearDown();
    }

    // One row through the block path or through the byte loop alone. The row buffer holds digits
    // past the bytes a read gives, so that a block that reached beyond them would take digits
    // that are not there.
    RowOutcome readRow(const std::string& header, const Bytes& raster, bool fast)
    {
        pnmTakeShortSamplesWordwise = fast;
        pnmTakeSamplesBlockwise = fast;
        const RowOutcome outcome = readOneRow(&streams, &handle, "window.pgm", header, raster, 32, '7');
        pnmTakeShortSamplesWordwise = true;
        pnmTakeSamplesBlockwise = true;
        return outcome;
    }

    // Whether both paths read `raster` alike; says how they differ when they do not.
    bool readAlike(const std::string& header, const Bytes& raster, RowOutcome* fast)
    {
        *fast = readRow(header, raster, true);
        const RowOutcome twin = readRow(header, raster, false);
        if (*fast == twin) return true;
        ADD_FAILURE() << header << "raster \"" << shownBytes(raster) << "\": the block path answers " << fast->result
                      << ", its twin " << twin.result << "; strips " << shownBytes(fast->strip) << " and "
                      << shownBytes(twin.strip) << "; reads " << fast->readSizes.size() << " and "
                      << twin.readSizes.size();
        return false;
    }

    std::int32_t handle = -1;
};

// Texts with every separator, line feeds that end a comment, and samples enough for every
// header's row: of one to five digits, leading zeros and values past each maximum among them;
// and of one to three digits up to 255 alone, which samples of a byte take in whole blocks.
const std::string backgrounds[] = {
    "7 42\t313 8080\r\n65535 0 00009 1 255 256 99 4\n12345 6 70000 88 1000 3 \xFF"
    "5 60 700 8000 65534 2\t\t17 255 9 300 41 00255 6 5\n7 28 199 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 ",
    "7 42\t31 200 8\r\n0 255 1 99 4\n12 6 70 88 100 3 \xFF" "5 60 70 80 64 2\t\t17 255 9 30 41 0 6 5\n"
    "7 28 199 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 "};

TEST_F(PnmSampleBlocks, EveryPairAtEveryPlaceReadsAsTheByteLoopReadsIt)
{
    std::size_t completed = 0;
    std::size_t compared = 0;
    for (const char* header : headers) {
        for (const std::string& background : backgrounds) {
            // From the row's first byte to past the 24th sample, so that the pair meets every
            // offset in a block and every place in a sample, a read's end among them.
            for (std::size_t place = 0; place <= 100; ++place) {
                for (const std::uint8_t first : tellingBytes) {
                    for (const std::uint8_t second : tellingBytes) {
                        const auto split = background.begin() + static_cast<std::ptrdiff_t>(place);
                        Bytes raster(background.begin(), split);
                        raster.push_back(first);
                        raster.push_back(second);
                        raster.insert(raster.end(), split, background.end());
                        RowOutcome fast;
                        if (!readAlike(header, raster, &fast)) return;
                        ++compared;
                        if (fast.result == Success) ++completed;
                    }
                }
            }
        }
    }
    // Not only refusals: most rows complete (every pair of digits and separators does).
    EXPECT_GT(completed, compared / 3);
}

// A small generator of its own, so that every run draws the same rows.
struct Draw {
    std::uint32_t state;
    std::uint32_t below(std::uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

// Rows of samples of one to seven digits (values past each maximum and numbers longer than the
// block path takes among them), runs of separators of every kind, now and then a comment, at
// widths short of a block to several blocks, in graymaps and pixmaps of both sample sizes.
TEST_F(PnmSampleBlocks, RowsOfEveryLengthDrawnAtRandomReadAsTheByteLoopReadsThem)
{
    const char separators[] = {' ', '\t', '\n', '\r', '\xFF'};
    Draw draw{12345};
    std::size_t completed = 0;
    std::size_t compared = 0;
    for (const int width : {1, 3, 5, 16, 17, 40}) {
        for (const char* magic : {"P2", "P3"}) {
            for (const int maxValue : {1, 9, 255, 256, 1000, 65535}) {
                const std::string header =
                    std::string(magic) + " " + std::to_string(width) + " 1 " + std::to_string(maxValue) + "\n";
                const int samples = width * (magic[1] == '3' ? 3 : 1);
                for (int round = 0; round < 60; ++round) {
                    std::string raster;
                    for (int sample = 0; sample < samples; ++sample) {
                        // Mostly one to five digits, a few of six and seven.
                        const std::uint32_t digits = draw.below(20) < 18 ? 1 + draw.below(5) : 6 + draw.below(2);
                        for (std::uint32_t d = 0; d < digits; ++d) raster += static_cast<char>('0' + draw.below(10));
                        const std::uint32_t gap = draw.below(8) == 0 ? 2 + draw.below(3) : 1;
                        for (std::uint32_t g = 0; g < gap; ++g) raster += separators[draw.below(5)];
                        if (draw.below(40) == 0) raster += "# note\n";
                    }
                    RowOutcome fast;
                    if (!readAlike(header, Bytes(raster.begin(), raster.end()), &fast)) return;
                    ++compared;
                    if (fast.result == Success) ++completed;
                }
            }
        }
    }
    EXPECT_EQ(completed, compared);
}

// Rows wide enough that one read holds many blocks of samples of a byte, so that the blocks
// follow each other and samples straddle them: values up to 255 of one to three digits (leading
// zeros among them) with every separator, now and then a run of separators, and in some rows a
// sample of four digits or a comment, after which the blocks start again.
TEST_F(PnmSampleBlocks, WideRowsOfByteSamplesReadAsTheByteLoopReadsThem)
{
    const char separators[] = {' ', '\t', '\n', '\r', '\xFF'};
    Draw draw{777};
    std::size_t compared = 0;
    for (const int width : {50, 200, 700}) {
        for (const char* magic : {"P2", "P3"}) {
            for (const int maxValue : {100, 255}) {
                const std::string header =
                    std::string(magic) + " " + std::to_string(width) + " 1 " + std::to_string(maxValue) + "\n";
                const int samples = width * (magic[1] == '3' ? 3 : 1);
                for (int round = 0; round < 12; ++round) {
                    const bool unusual = round % 3 == 2;
                    std::string raster;
                    for (int sample = 0; sample < samples; ++sample) {
                        std::string digits = std::to_string(draw.below(256));
                        if (draw.below(16) == 0) digits = "0" + digits;
                        if (unusual && draw.below(60) == 0) digits = "1" + digits + "0";
                        raster += digits.substr(0, 4);
                        const std::uint32_t gap = draw.below(10) == 0 ? 2 + draw.below(3) : 1;
                        for (std::uint32_t g = 0; g < gap; ++g) raster += separators[draw.below(5)];
                        if (unusual && draw.below(80) == 0) raster += "# 12 34\n";
                    }
                    RowOutcome fast;
                    if (!readAlike(header, Bytes(raster.begin(), raster.end()), &fast)) return;
                    EXPECT_EQ(fast.result, Success) << header;
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 3u * 2 * 2 * 12);
}

// The densest text a block can hold, eight samples of one digit, and runs of one- and two-digit
// samples, behind every number of separators up to a block's, so that every block of the row
// begins at each place of a sample.
TEST_F(PnmSampleBlocks, DenseRowsAtEveryOffsetReadAsTheByteLoopReadsThem)
{
    const std::string patterns[] = {"1 2 3 4 5 6 7 8 9 0 ", "0 1 22 3 44 5 ", "9\n8\r7\t6\xFF", "255 0 1 254 99 "};
    for (const char* header : headers) {
        for (const std::string& pattern : patterns) {
            for (std::size_t offset = 0; offset < 16; ++offset) {
                std::string raster(offset, ' ');
                while (raster.size() < 200) raster += pattern;
                RowOutcome fast;
                if (!readAlike(header, Bytes(raster.begin(), raster.end()), &fast)) return;
                EXPECT_EQ(fast.result, Success) << header << pattern << " at " << offset;
            }
        }
    }
}

#if defined(PROCESSOR_SSE2_CODE)
__attribute__((target("sse2"), noinline)) SampleBlock classify(const Bytes& bytes)
{
    SampleBlock block;
    pnmClassifySampleBlock(bytes.data(), &block);
    pnmSpellSampleBlock(bytes.data(), &block);
    return block;
}

// A run of one to seven digits at every place of a block of blanks, then any byte value after
// it: the masks mark each run's first digit and each separator after a digit, both short of the
// first byte that is neither, and the value at each end of a run of up to five digits is the
// number its digits spell.
TEST(PnmSampleBlock, MarksEachRunAndTheValueItsDigitsSpell)
{
    if (!processorHasSse2()) GTEST_SKIP() << "no SSE2 on this processor";
    const char* const digitsOf = "90817263549";
    std::size_t valued = 0;
    for (std::int32_t length = 1; length <= 7; ++length) {
        for (std::int32_t place = 0; place + length <= 16; ++place) {
            for (int after = 0; after < 256; ++after) {
                Bytes bytes(17, ' ');
                for (std::int32_t d = 0; d < length; ++d) {
                    bytes[static_cast<std::size_t>(place + d)] = static_cast<std::uint8_t>(digitsOf[d + place % 4]);
                }
                bytes[static_cast<std::size_t>(place + length)] = static_cast<std::uint8_t>(after);
                // What the masks must say, byte by byte.
                std::int32_t usable = 16;
                std::uint32_t starts = 0;
                std::uint32_t ends = 0;
                std::uint32_t values[16] = {};
                std::int32_t lengths[16] = {};
                std::uint32_t run = 0;
                std::int32_t runLength = 0;
                for (std::int32_t j = 0; j < 16 && usable == 16; ++j) {
                    const std::uint8_t byte = bytes[static_cast<std::size_t>(j)];
                    if (byte >= '0' && byte <= '9') {
                        if (runLength == 0) starts |= 1u << j;
                        run = run * 10 + (byte - '0');
                        ++runLength;
                    } else if (pnmIsSeparator(byte)) {
                        if (runLength > 0) {
                            ends |= 1u << j;
                            values[j] = run;
                            lengths[j] = runLength;
                        }
                        run = 0;
                        runLength = 0;
                    } else {
                        usable = j;
                    }
                }
                const SampleBlock block = classify(bytes);
                const auto where = "run of " + std::to_string(length) + " at " + std::to_string(place) +
                                   ", then byte " + std::to_string(after);
                ASSERT_EQ(block.usable, usable) << where;
                ASSERT_EQ(block.starts, starts) << where;
                ASSERT_EQ(block.ends, ends) << where;
                for (std::int32_t j = 0; j < 16; ++j) {
                    if (lengths[j] == 0 || lengths[j] > 5) continue;
                    ASSERT_EQ(pnmSampleBlockValue(block, j, lengths[j]), values[j]) << where << ", end " << j;
                    ++valued;
                }
            }
        }
    }
    // Not only runs cut short: hundreds of whole samples were valued.
    EXPECT_GT(valued, 500u);
}
#endif

}  // namespace
