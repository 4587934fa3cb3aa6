// The plain graymap and pixmap reader's block path against the byte-by-byte loop, its twin: a
// pair of bytes that tell every class apart at every place of rows whose text runs over several
// reads and blocks, rows of samples of every length drawn at random, and the block classifier
// alone, run length by run length at every place of a block.
#include <cpuid.h>
#include <gtest/gtest.h>

#include <iostream>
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

// The block paths this processor runs, narrowest first: None (whole short samples a word at a
// time, no blocks) and each that pnmByteSampleBlocks takes once allowed.
std::vector<PnmSampleBlockPath> pathsOfThisProcessor()
{
    std::vector<PnmSampleBlockPath> paths;
    for (const PnmSampleBlockPath path :
         {PnmSampleBlockPath::None, PnmSampleBlockPath::Sse2, PnmSampleBlockPath::Ssse3, PnmSampleBlockPath::Avx2}) {
        pnmWidestSampleBlockPath = path;
        if (pnmByteSampleBlockPath() == path) paths.push_back(path);
    }
    pnmWidestSampleBlockPath = PnmSampleBlockPath::Avx2;
    return paths;
}

const char* const pathNames[] = {"no blocks", "SSE2", "SSSE3", "AVX2"};

// Headers of rows whose first read of 64 bytes or more holds blocks of thirty-two, samples of a
// byte at maxima from 1 to 255 (and one of two bytes), so that the widest block path runs.
const char* const wideBlockHeaders[] = {"P2 64 1 1\n", "P2 64 1 254\n", "P2 64 1 255\n", "P3 23 1 255\n",
                                        "P2 64 1 256\n"};

class PnmSampleBlocks : public HostStreamsTest {
protected:
    void TearDown() override
    {
        pnmTakeShortSamplesWordwise = true;
        pnmWidestSampleBlockPath = PnmSampleBlockPath::Avx2;
        HostStreamsTest::TearDown();
    }

    // One row through the path `path`, or through the byte loop alone. The row buffer holds
    // digits past the bytes a read gives, so that a block that reached beyond them would take
    // digits that are not there.
    RowOutcome readRow(const std::string& header, const Bytes& raster, bool fast, PnmSampleBlockPath path)
    {
        pnmTakeShortSamplesWordwise = fast;
        pnmWidestSampleBlockPath = fast ? path : PnmSampleBlockPath::None;
        const RowOutcome outcome = readOneRow(&streams, &handle, "window.pgm", header, raster, 32, '7');
        pnmTakeShortSamplesWordwise = true;
        pnmWidestSampleBlockPath = PnmSampleBlockPath::Avx2;
        return outcome;
    }

    // Whether every path of this processor reads `raster` as the byte loop does; says how one
    // differs when it does not. `*fast` is the widest path's outcome.
    bool readAlike(const std::string& header, const Bytes& raster, RowOutcome* fast)
    {
        const RowOutcome twin = readRow(header, raster, false, PnmSampleBlockPath::None);
        for (const PnmSampleBlockPath path : paths) {
            *fast = readRow(header, raster, true, path);
            if (*fast == twin) continue;
            ADD_FAILURE() << header << "raster \"" << shownBytes(raster) << "\": the path with "
                          << pathNames[static_cast<int>(path)] << " answers " << fast->result << ", the byte loop "
                          << twin.result << "; strips " << shownBytes(fast->strip) << " and " << shownBytes(twin.strip)
                          << "; reads " << fast->readSizes.size() << " and " << twin.readSizes.size();
            return false;
        }
        return true;
    }

    // Every pair of telling bytes put in each background before each byte up to `lastPlace`, read
    // under each header; counts the rows compared and those that completed, and answers false at
    // the first that a path reads otherwise.
    template <typename Headers, typename Backgrounds>
    bool pairsReadAlike(const Headers& rowHeaders, const Backgrounds& texts, std::size_t lastPlace,
                        std::size_t* compared, std::size_t* completed)
    {
        for (const std::string header : rowHeaders) {
            for (const std::string& background : texts) {
                for (std::size_t place = 0; place <= lastPlace; ++place) {
                    for (const std::uint8_t first : tellingBytes) {
                        for (const std::uint8_t second : tellingBytes) {
                            const auto split = background.begin() + static_cast<std::ptrdiff_t>(place);
                            Bytes raster(background.begin(), split);
                            raster.push_back(first);
                            raster.push_back(second);
                            raster.insert(raster.end(), split, background.end());
                            RowOutcome fast;
                            if (!readAlike(header, raster, &fast)) return false;
                            ++*compared;
                            if (fast.result == Success) ++*completed;
                        }
                    }
                }
            }
        }
        return true;
    }

    const std::vector<PnmSampleBlockPath> paths = pathsOfThisProcessor();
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
    // From the row's first byte to past the 24th sample, so that the pair meets every offset in a
    // block and every place in a sample, a read's end among them.
    if (!pairsReadAlike(headers, backgrounds, 100, &compared, &completed)) return;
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
    std::vector<std::string> rowHeaders(std::begin(headers), std::end(headers));
    rowHeaders.insert(rowHeaders.end(), std::begin(wideBlockHeaders), std::end(wideBlockHeaders));
    for (const std::string& header : rowHeaders) {
        for (const std::string& pattern : patterns) {
            for (std::size_t offset = 0; offset < 32; ++offset) {
                std::string raster(offset, ' ');
                while (raster.size() < 400) raster += pattern;
                RowOutcome fast;
                if (!readAlike(header, Bytes(raster.begin(), raster.end()), &fast)) return;
                EXPECT_EQ(fast.result, Success) << header << pattern << " at " << offset;
            }
        }
    }
}

// Texts of samples of a byte, enough for every wide header's row: every length of sample and
// every separator, and the densest text, one digit a sample.
const std::string wideBackgrounds[] = {
    "7 42\t31 200 8\r\n0 255 1 99 4\n12 6 70 88 100 3 \xFF" "5 60 70 80 64 2\t\t17 255 9 30 41 0 6 5\n"
    "7 28 199 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 250 251 252 253 254 "
    "255 249 8 77 123 45 6 7 89 10 234 56 78 9 0 ",
    "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 "
    "9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 "};

// Every pair of telling bytes at every place of the first four blocks of thirty-two bytes (every
// alignment in a block, straddling two blocks, at the first read's end): a fourth digit, a value
// above 255, a comment, a vertical tab or form feed, a byte of no class.
TEST_F(PnmSampleBlocks, EveryPairAtEveryPlaceOfWideBlocksReadsAsTheByteLoopReadsIt)
{
    std::size_t completed = 0;
    std::size_t compared = 0;
    if (!pairsReadAlike(wideBlockHeaders, wideBackgrounds, 4 * 32 - 1, &compared, &completed)) return;
    // Not only refusals: every pair of digits and separators completes its row.
    EXPECT_GT(completed, compared / 5);
}

// One sample of the wide background replaced, at each of its first 60 places, by a number the
// blocks must leave to the loop (above 255, four digits or more, leading zeros) or by the largest
// they take: the loop saturates those at 255, and every row completes.
TEST_F(PnmSampleBlocks, SamplesTooLargeForAByteAtEveryPlaceReadAsTheByteLoopReadsThem)
{
    const char* const numbers[] = {"256", "299", "300", "999", "1000", "0255", "2550", "65535", "0000", "255"};
    std::vector<std::string> samples;
    std::string sample;
    for (const char byte : wideBackgrounds[0]) {
        if (byte >= '0' && byte <= '9') {
            sample += byte;
        } else if (!sample.empty()) {
            samples.push_back(sample);
            sample.clear();
        }
    }
    ASSERT_GE(samples.size(), 69u);
    for (const char* header : {"P2 64 1 255\n", "P3 23 1 255\n", "P2 64 1 100\n"}) {
        for (std::size_t place = 0; place < 60; ++place) {
            for (const char* number : numbers) {
                std::string raster;
                for (std::size_t k = 0; k < samples.size(); ++k) raster += (k == place ? number : samples[k]) + " ";
                RowOutcome fast;
                if (!readAlike(header, Bytes(raster.begin(), raster.end()), &fast)) return;
                EXPECT_EQ(fast.result, Success) << header << number << " at " << place;
            }
        }
    }
}

// Rows whose file ends at every byte of their text, behind every number of line feeds up to a
// wide block's: the last read delivers less than it asked for, the blocks stop short of the
// bytes at hand, and the row keeps its partial sample as the loop leaves it.
TEST_F(PnmSampleBlocks, RowsCutShortAtEveryByteReadAsTheByteLoopReadsThem)
{
    for (const char* header : {"P2 64 1 255\n", "P3 23 1 255\n"}) {
        for (std::size_t offset = 0; offset < 32; offset += 7) {
            const std::string text = std::string(offset, '\n') + wideBackgrounds[0];
            for (std::size_t length = 0; length <= text.size(); ++length) {
                const Bytes raster(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
                RowOutcome fast;
                if (!readAlike(header, raster, &fast)) return;
            }
        }
    }
}

#if defined(PROCESSOR_SSE2_CODE)
// What the processor itself says, asked without the runtime's probe: SSSE3 (leaf 1), and AVX2
// (leaf 7) with the system saving the 32-byte registers (XCR0's SSE and AVX state).
bool processorSaysSsse3()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0;
}

bool processorSaysAvx2()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) {
        return false;
    }
    unsigned int low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6) != 6) return false;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0;
}

// The reader takes the widest path the processor has (on every build, the Windows one under
// wine among them), so that the differential tests above ran it; a narrower allowance narrows it.
TEST(PnmSampleBlockPath, IsTheWidestThatTheProcessorHas)
{
    const PnmSampleBlockPath expected = processorSaysAvx2()    ? PnmSampleBlockPath::Avx2
                                        : processorSaysSsse3() ? PnmSampleBlockPath::Ssse3
                                                               : PnmSampleBlockPath::Sse2;
    EXPECT_EQ(pnmByteSampleBlockPath(), expected);
    std::cout << "block path for samples of a byte: " << pathNames[static_cast<int>(expected)] << "\n";
    pnmWidestSampleBlockPath = PnmSampleBlockPath::Sse2;
    EXPECT_EQ(pnmByteSampleBlockPath(), PnmSampleBlockPath::Sse2);
    pnmWidestSampleBlockPath = PnmSampleBlockPath::None;
    EXPECT_EQ(pnmByteSampleBlockPath(), PnmSampleBlockPath::None);
    pnmWidestSampleBlockPath = PnmSampleBlockPath::Avx2;
}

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
