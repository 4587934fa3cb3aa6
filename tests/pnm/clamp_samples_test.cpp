#include <gtest/gtest.h>

#include <vector>

#include "pnm/clamp_samples.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The clamp as the plain byte loop it stands for.
void clampOneByOne(std::uint8_t* row, std::int32_t count, std::int32_t maxValue)
{
    for (std::int32_t i = 0; i < count; ++i) {
        if (row[i] > maxValue) row[i] = static_cast<std::uint8_t>(maxValue);
    }
}

// Every byte value under every maximum: the word-wise comparison treats the maxima below 128 and
// from 128 on differently, and each byte's top bit differently again.
TEST(PnmClampSamples, EveryValueUnderEveryMaximum)
{
    Bytes values(256);
    for (int i = 0; i < 256; ++i) values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // A row long enough for the 32-byte steps, then rows that only the word and byte steps see.
    for (std::int32_t maxValue = 0; maxValue <= 256; ++maxValue) {
        for (const std::int32_t length : {256, 16, 2}) {
            SCOPED_TRACE(testing::Message() << "maximum " << maxValue << ", length " << length);
            for (std::int32_t start = 0; start + length <= 256; start += length) {
                Bytes row(values.begin() + start, values.begin() + start + length);
                Bytes expected = row;
                clampOneByOne(expected.data(), length, maxValue);
                pnmClampSamples(row.data(), length, maxValue);
                ASSERT_EQ(row, expected) << "from " << start;
            }
        }
    }
}

// The clamp runs in blocks of 32, then words, then bytes: lengths around each block size and rows
// that start off any alignment must come out whole, and nothing past the count may change.
TEST(PnmClampSamples, EveryLengthAndAlignmentMatchesTheByteLoop)
{
    const std::int32_t lengths[] = {0, 1, 3, 4, 5, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 1027};
    const std::int32_t maxima[] = {0, 1, 127, 128, 248, 254};
    for (const std::int32_t maxValue : maxima) {
        for (const std::int32_t length : lengths) {
            for (std::int32_t offset = 0; offset < 4; ++offset) {
                SCOPED_TRACE(testing::Message() << "maximum " << maxValue << ", length " << length << ", offset "
                                                << offset);
                Bytes row(static_cast<std::size_t>(length + offset + 4));
                for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 37 + 11);
                Bytes expected = row;
                clampOneByOne(expected.data() + offset, length, maxValue);
                pnmClampSamples(row.data() + offset, length, maxValue);
                EXPECT_EQ(row, expected);
            }
        }
    }
}

TEST(PnmClampSamples, AMaximumOf255OrMoreChangesNothing)
{
    for (const std::int32_t maxValue : {255, 256, 65535}) {
        Bytes row = {0, 1, 128, 254, 255, 255, 7, 255, 200};
        const Bytes before = row;
        pnmClampSamples(row.data(), static_cast<std::int32_t>(row.size()), maxValue);
        EXPECT_EQ(row, before) << "maximum " << maxValue;
    }
}

}  // namespace
