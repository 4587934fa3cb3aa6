// The size rule and the row stride: which images the module takes, and that the driver's stride
// is the host's for every one of them.
#include <gtest/gtest.h>

#include <cstdint>

#include "abi/host_bitmap.h"
#include "filter/image_size.h"

namespace {

TEST(ImageSize, FitsWhileTheRowBitsAndTheImageHoldInASignedWord)
{
    const struct {
        std::int64_t width, height;
        std::int32_t bitsPerPixel;
        bool fits;
    } cases[] = {
        {0, 0, 8, true},
        {-1, 1, 8, false},
        {1, -1, 8, false},
        {1, 1, 0, false},
        // The row's bits and their rounding: 2^31 - 32 pixels of one bit round up to 2^31 - 1.
        {2147483616, 0, 1, true},
        {2147483617, 0, 1, false},
        {89478484, 1, 24, true},  // 24 × 89478484 + 31 = 2^31 - 1
        {89478485, 1, 24, false},
        // The whole image: 4-byte rows, 2^31 - 4 bytes in all, then 2^31.
        {4, 536870911, 8, true},
        {4, 536870912, 8, false},
        {1, 536870911, 24, true},
        {1, 536870912, 24, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imageSizesFit(c.width, c.height, c.bitsPerPixel), c.fits)
            << c.width << " x " << c.height << " at " << c.bitsPerPixel;
    }
}

TEST(ImageSize, StridesAreWholeWords)
{
    const struct {
        std::int64_t width;
        std::int32_t bitsPerPixel;
        std::int64_t stride;
    } cases[] = {
        {0, 8, 0},   {1, 1, 4},   {32, 1, 4},  {33, 1, 8},  {1, 8, 4},   {4, 8, 4},
        {5, 8, 8},   {2, 16, 4},  {3, 16, 8},  {1, 24, 4},  {3, 24, 12}, {5, 24, 16},
        {1, 48, 8},  {89478484, 24, 268435452},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostRowStride(c.width, c.bitsPerPixel), c.stride) << c.width << " at " << c.bitsPerPixel;
        EXPECT_EQ(bytesPerLineFor(static_cast<std::int32_t>(c.width), c.bitsPerPixel), c.stride)
            << c.width << " at " << c.bitsPerPixel;
    }
}

// The driver narrows the host's stride to the state's 32-bit field: the same value at every width
// that the size rule lets through, up to the widest of each depth.
TEST(ImageSize, TheDriversStrideIsTheHostsWhereverSizesFit)
{
    for (const std::int32_t bits : {1, 8, 16, 24, 48}) {
        const std::int64_t widest = (largestHostSize - 31) / bits;
        ASSERT_TRUE(imageSizesFit(widest, 1, bits)) << bits;
        ASSERT_FALSE(imageSizesFit(widest + 1, 1, bits)) << bits;
        for (std::int64_t width = 0; width <= widest; width = width < 100 ? width + 1 : width * 3 + 7) {
            EXPECT_EQ(bytesPerLineFor(static_cast<std::int32_t>(width), bits), hostRowStride(width, bits))
                << width << " at " << bits;
        }
        for (std::int64_t width = widest - 40; width <= widest; ++width) {
            EXPECT_EQ(bytesPerLineFor(static_cast<std::int32_t>(width), bits), hostRowStride(width, bits))
                << width << " at " << bits;
        }
    }
}

}  // namespace
