// The plain reader's word-at-a-time fast path against its byte-by-byte twin: over every window of
// four bytes drawn from bytes that tell a digit, a separator and anything else apart, at every
// alignment, in files of 8-bit and of 16-bit samples.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "filter/image_size.h"
#include "filter/protocol.h"
#include "pnm/codec.h"
#include "pnm/short_sample.h"
#include "runtime/context.h"
#include "tests/pnm/one_row_read.h"
#include "tests/support/host_streams_test.h"

namespace {


// Each digit class ('0', a low and a middle digit, '9'), every separator, the comment start, a
// letter, NUL, the bytes right below '0' and above '9', '0' and ':' with the top bit set, and a
// vertical tab (no separator).
const std::uint8_t tellingBytes[] = {'0', '1', '5', '9', 9,   10,   13,   32,  255,
                                     '#', 'a', 0,   '/', ':', 0xB0, 0xBA, 0x0B};
constexpr std::size_t tellingCount = sizeof tellingBytes;

// Every window of four telling bytes, the first byte changing fastest.
std::vector<Bytes> everyWindow()
{
    std::vector<Bytes> windows;
    for (std::size_t n = 0; n < tellingCount * tellingCount * tellingCount * tellingCount; ++n) {
        Bytes window(4);
        std::size_t rest = n;
        for (std::uint8_t& byte : window) {
            byte = tellingBytes[rest % tellingCount];
            rest /= tellingCount;
        }
        windows.push_back(window);
    }
    return windows;
}

class PnmShortSample : public HostStreamsTest {
protected:
    void TearDown() override
    {
        pnmTakeShortSamplesWordwise = true;
        HostStreamsTest::TearDown();
    }

    // One row of eight samples: its first read of eight bytes holds the prefix and the window
    // whole, so the fast path meets the window at the prefix's length.
    RowOutcome readRow(const std::string& header, const Bytes& raster, bool wordwise)
    {
        pnmTakeShortSamplesWordwise = wordwise;
        const RowOutcome outcome = readOneRow(&streams, &handle, "window.pgm", header, raster, 0, 0);
        pnmTakeShortSamplesWordwise = true;
        return outcome;
    }

    std::int32_t handle = -1;
};

TEST_F(PnmShortSample, EveryWindowAtEveryAlignmentReadsAsTheByteLoopReadsIt)
{
    // Before the window: nothing, separators up to three, or a digit that the window's first byte
    // may go on; so the window meets the fast path at every alignment, and in a sample too.
    const std::string prefixes[] = {"", " ", "  ", "   ", "7", " 7", "  7"};
    // After it, samples enough to complete the row.
    const std::string tail = " 1 22 3 44 5 66 7 88 ";
    const std::vector<Bytes> windows = everyWindow();
    for (const char* header : {"P2 8 1 255\n", "P2 8 1 65535\n"}) {
        std::size_t taken = 0;  // windows whose whole row the fast path decoded alike
        for (const std::string& prefix : prefixes) {
            for (const Bytes& window : windows) {
                Bytes raster(prefix.begin(), prefix.end());
                raster.insert(raster.end(), window.begin(), window.end());
                raster.insert(raster.end(), tail.begin(), tail.end());
                const RowOutcome fast = readRow(header, raster, true);
                const RowOutcome twin = readRow(header, raster, false);
                if (!(fast == twin)) {
                    ADD_FAILURE() << header << "raster \"" << shownBytes(raster) << "\": the fast path answers "
                                  << fast.result << ", its twin " << twin.result << "; strips "
                                  << shownBytes(fast.strip) << " and " << shownBytes(twin.strip) << "; reads "
                                  << fast.readSizes.size() << " and " << twin.readSizes.size();
                    return;
                }
                if (fast.result == Success) ++taken;
            }
        }
        // Not only refusals: every window of digits and separators alone completes its row.
        EXPECT_GE(taken, std::size(prefixes) * 9 * 9 * 9 * 9) << header;
    }
}

// The fast path takes exactly one to three digits and the separator after them, and declines
// everything else (to the byte loop): each window against what its bytes spell, digit by digit.
TEST_F(PnmShortSample, TakesExactlyTheShortSamplesAndDeclinesTheRest)
{
    const SampleReduction reduction = pnmSampleReduction(65535);
    std::size_t takenCount = 0;
    for (const Bytes& window : everyWindow()) {
        std::int32_t digits = 0;
        std::uint32_t value = 0;
        while (digits < 4 && window[digits] >= '0' && window[digits] <= '9') {
            value = value * 10 + (window[digits] - '0');
            ++digits;
        }
        const bool shortSample = digits >= 1 && digits <= 3 && pnmIsSeparator(window[digits]);
        const std::int32_t expected = shortSample ? digits + 1 : 0;

        std::uint8_t byteSample = 0x5A;
        std::uint8_t wideSample = 0x5A;
        const std::int32_t byteTaken = takeShortSample(window.data(), &byteSample, ByteSamples{});
        const std::int32_t wideTaken = takeShortSample(window.data(), &wideSample, WideSamples{reduction});
        ASSERT_EQ(byteTaken, expected) << "8-bit, \"" << shownBytes(window) << "\"";
        ASSERT_EQ(wideTaken, expected) << "16-bit, \"" << shownBytes(window) << "\"";
        if (shortSample) {
            ++takenCount;
            EXPECT_EQ(byteSample, value > 255 ? 255 : value) << shownBytes(window);
            EXPECT_EQ(wideSample, pnmReduceSample(reduction, value)) << shownBytes(window);
        } else {
            EXPECT_EQ(byteSample, 0x5A) << shownBytes(window);
            EXPECT_EQ(wideSample, 0x5A) << shownBytes(window);
        }
    }
    // 4 x 5 x 17 x 17 windows of one digit, 4 x 4 x 5 x 17 of two and 4 x 4 x 4 x 5 of three.
    EXPECT_EQ(takenCount, 5780u + 1360u + 320u);
}

}  // namespace
