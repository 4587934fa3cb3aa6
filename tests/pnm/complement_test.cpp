#include <gtest/gtest.h>

#include <vector>

#include "pnm/complement.h"

namespace {

// The complement runs in blocks of 32, then words, then bytes: lengths around each block size and
// runs that start off any alignment must all come out whole, and nothing past the count may change.
TEST(PnmComplementBytes, EveryLengthAndAlignmentComesOutWhole)
{
    const std::int32_t lengths[] = {0, 1, 3, 4, 5, 31, 32, 33, 63, 64, 65, 100, 1027};
    for (const std::int32_t length : lengths) {
        for (std::int32_t offset = 0; offset < 4; ++offset) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", offset " << offset);
            std::vector<std::uint8_t> source(static_cast<std::size_t>(length + offset + 1));
            for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 37 + 11);
            std::vector<std::uint8_t> target(static_cast<std::size_t>(length + offset + 1), 0x5A);
            pnmComplementBytes(target.data() + offset, source.data() + offset, length);
            std::vector<std::uint8_t> expected(target.size(), 0x5A);
            for (std::int32_t i = 0; i < length; ++i) {
                expected[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(~source[static_cast<std::size_t>(offset + i)]);
            }
            EXPECT_EQ(target, expected);
        }
    }
}

}  // namespace
