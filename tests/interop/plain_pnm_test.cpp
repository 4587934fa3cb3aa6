// The reference reader: a lenient one would hide a loader fault behind a misread reference.
#include "tests/interop/plain_pnm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The name becomes the last part of the test's name, so it may hold only letters, digits and
// underscores and must be unique within the suite.
struct GoodCase {
    const char* name;
    std::string text;
    int variant;
    std::int32_t width;
    std::int32_t height;
    std::int32_t maxValue;
    std::vector<std::uint32_t> samples;
};

class PlainPnmGood : public testing::TestWithParam<GoodCase> {};

TEST_P(PlainPnmGood, ReadsEverySample)
{
    const GoodCase& c = GetParam();
    PlainImage image;
    std::string error;
    // Stops here on a refusal, because the image would still hold its defaults and the comparisons
    // below would only add noise.
    ASSERT_TRUE(parsePlainPnm(c.text, &image, &error)) << error;
    EXPECT_EQ(image.variant, c.variant);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.maxValue, c.maxValue);
    // Compares the lengths too, so a missing or extra sample fails as well as a wrong one.
    EXPECT_EQ(image.samples, c.samples);
}

// The first two cases give the same samples, once packed and once spread over lines with no line
// feed at the end. "1#x" shows that a comment alone ends a sample.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainPnmGood,
    testing::Values(
        GoodCase{"PackedBits", "P1\n3 2\n010\n111\n", 1, 3, 2, 1, {0, 1, 0, 1, 1, 1}},
        GoodCase{"SpacedBitsAcrossLines", "P1 3 2 0 1\n0 1\n1 1", 1, 3, 2, 1, {0, 1, 0, 1, 1, 1}},
        GoodCase{"CommentsInHeaderAndRaster", "P1\n# c\n2 # w\n1\n1#x\n0\n", 1, 2, 1, 1, {1, 0}},
        GoodCase{"Graymap", "P2\n2 2\n15\n0 15\n7 8\n", 2, 2, 2, 15, {0, 15, 7, 8}},
        GoodCase{"GraymapTabsAndCrlf", "P2\r\n2\t1\r\n255\r\n255\t0\r\n", 2, 2, 1, 255, {255, 0}},
        GoodCase{"GraymapMaximumOne", "P2\n3 1\n1\n1 0 1\n", 2, 3, 1, 1, {1, 0, 1}},
        GoodCase{"PixmapChannelsInFileOrder", "P3\n2 1\n255\n1 2 3\n4 5 6\n", 3, 2, 1, 255,
                 {1, 2, 3, 4, 5, 6}},
        GoodCase{"SixteenBitMaximum", "P2 1 1 65535 65535", 2, 1, 1, 65535, {65535}}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string text;
};

class PlainPnmBad : public testing::TestWithParam<BadCase> {};

// Checks that a reason is given but not which one, so a case can pass on another fault than its
// name says: keep each text wrong in one way only.
TEST_P(PlainPnmBad, IsRefused)
{
    PlainImage image;
    std::string error;
    EXPECT_FALSE(parsePlainPnm(GetParam().text, &image, &error));
    EXPECT_FALSE(error.empty());
}

// Several cases sit just past a limit: 65536 is one above the largest maximum, 16 one above its
// file's maximum of 15, and five samples one short of the 2 * 1 * 3 that the pixmap needs. The
// vertical tab is refused as a character that runs into the maximum.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainPnmBad,
    testing::Values(BadCase{"Empty", ""},
                    BadCase{"RawMagic", "P5\n1 1\n255\n0\n"},
                    BadCase{"NoSeparatorAfterMagic", "P21 1\n255\n0\n"},
                    BadCase{"ZeroWidth", "P2\n0 1\n255\n"},
                    BadCase{"ZeroMaximum", "P2\n1 1\n0\n0\n"},
                    BadCase{"SampleAboveMaximum", "P2\n2 1\n15\n15 16\n"},
                    BadCase{"RasterTooShort", "P3\n2 1\n255\n1 2 3 4 5\n"},
                    BadCase{"BytesAfterRaster", "P2\n1 1\n255\n0 0\n"},
                    BadCase{"BitNotBinary", "P1\n2 1\n02\n"},
                    BadCase{"LetterInSample", "P2\n2 1\n255\n1 2x\n"},
                    BadCase{"VerticalTab", "P2\n1 1\n255\v0\n"},
                    BadCase{"MaximumTooLarge", "P2\n1 1\n65536\n0\n"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
