#include <gtest/gtest.h>

#include "toolkit/host/gray_level.h"

namespace {

// The tables stand in for a division: every one of the 2^24 colours must give the quotient's
// whole part, or a conversion to gray would be off by one somewhere.
TEST(HostGrayLevel, EqualsTheWeightedQuotientForEveryColour)
{
    std::uint32_t wrong = 0;
    std::uint32_t firstWrong = 0;
    for (std::uint32_t rgb = 0; rgb < (1u << 24); ++rgb) {
        const std::uint32_t r = rgb >> 16;
        const std::uint32_t g = (rgb >> 8) & 0xFF;
        const std::uint32_t b = rgb & 0xFF;
        const std::uint32_t expected = (299 * r + 587 * g + 114 * b + 500) / 1000;
        if (hostGrayLevel(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)) !=
            expected) {
            if (wrong++ == 0) firstWrong = rgb;
        }
    }
    EXPECT_EQ(wrong, 0u) << "first wrong colour 0x" << std::hex << firstWrong;
}

}  // namespace
