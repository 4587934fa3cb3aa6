// The reduction of a row of two-byte samples, whose maximum 65535 goes sixteen samples at a time
// where the processor allows, against its twin, the reduction of one sample at a time.
#include <gtest/gtest.h>

#include <vector>

#include "pnm/sample_reduction.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every sample value once, most significant byte first, then the row reduced both ways: from an
// odd address as well, since a file's samples need not sit on an even one in the row buffer.
TEST(PnmSampleReduction, EverySampleOfTheFullRangeAsOneAtATime)
{
    const SampleReduction reduction = pnmSampleReduction(65535);
    for (const std::size_t offset : {0u, 1u}) {
        Bytes source(offset + 2 * 65536);
        for (std::uint32_t s = 0; s < 65536; ++s) {
            source[offset + 2 * s] = static_cast<std::uint8_t>(s >> 8);
            source[offset + 2 * s + 1] = static_cast<std::uint8_t>(s);
        }
        Bytes target(65536);
        pnmReduceWideSamples(target.data(), source.data() + offset, 65536, 65535);
        for (std::uint32_t s = 0; s < 65536; ++s) {
            ASSERT_EQ(target[s], pnmReduceSample(reduction, s)) << "sample " << s << ", offset " << offset;
            ASSERT_EQ(target[s], (s * 255 + 32767) / 65535) << "sample " << s;
        }
    }
}

// Lengths on either side of the sixteen-sample step at every alignment of source and target,
// under the full range and under maxima that only the one-at-a-time reduction serves: the
// samples in the count come out as the twin makes them, and nothing after them changes.
TEST(PnmSampleReduction, EveryLengthAndAlignmentAsOneAtATime)
{
    const std::int32_t lengths[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 100};
    for (const std::int32_t maxValue : {65535, 65534, 4095, 256}) {
        const SampleReduction reduction = pnmSampleReduction(maxValue);
        for (const std::int32_t count : lengths) {
            for (std::size_t sourceOffset = 0; sourceOffset < 4; ++sourceOffset) {
                for (std::size_t targetOffset = 0; targetOffset < 4; ++targetOffset) {
                    SCOPED_TRACE(testing::Message() << "maximum " << maxValue << ", " << count << " samples, offsets "
                                                    << sourceOffset << " and " << targetOffset);
                    Bytes source(sourceOffset + 2 * static_cast<std::size_t>(count) + 4);
                    for (std::size_t i = 0; i < source.size(); ++i) {
                        source[i] = static_cast<std::uint8_t>(i * 151 + count * 7 + 3);
                    }
                    Bytes target(targetOffset + static_cast<std::size_t>(count) + 4, 0x5A);
                    Bytes expected = target;
                    for (std::int32_t i = 0; i < count; ++i) {
                        const std::size_t at = sourceOffset + 2 * static_cast<std::size_t>(i);
                        const std::uint32_t sample = std::uint32_t{source[at]} << 8 | source[at + 1];
                        expected[targetOffset + static_cast<std::size_t>(i)] = pnmReduceSample(reduction, sample);
                    }
                    pnmReduceWideSamples(target.data() + targetOffset, source.data() + sourceOffset, count,
                                         maxValue);
                    EXPECT_EQ(target, expected);
                }
            }
        }
    }
}

}  // namespace
