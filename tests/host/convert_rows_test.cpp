#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert_fixture.h"
#include "toolkit/host/host_convert.h"

namespace {

// Width 2, height 3, 8 bits without palette, so that a row converts to 8 bits unchanged. The rows
// are written by their place from the top, as the host sees them, whatever the storage order.
std::unique_ptr<HostImage> threeRowImage(std::int32_t rowOrder)
{
    auto image = makeImage(2, 3, 8, {}, Bytes(12, 0));
    image->record.bitmap.rowOrder = rowOrder;
    const Bytes topToBottom[3] = {{0x10, 0x11}, {0x20, 0x21}, {0x30, 0x31}};
    for (std::int32_t top = 0; top < 3; ++top) {
        std::memcpy(const_cast<std::uint8_t*>(hostImageRow(*image, top)), topToBottom[top].data(), 2);
    }
    return image;
}

TEST(HostConvertRows, StripStartsAtTheStoredRowAndZeroFillsRowsOutsideTheImage)
{
    struct Case {
        const char* name;
        std::int32_t rowOrder;
        std::int32_t firstStoredRow;
        Bytes expected;  // two rows of stride 4
    };
    const std::vector<Case> cases = {
        {"top first, from 0: top and middle", topRowFirst, 0, {0x10, 0x11, 0, 0, 0x20, 0x21, 0, 0}},
        {"bottom first, from 0: bottom and middle", bottomRowFirst, 0, {0x30, 0x31, 0, 0, 0x20, 0x21, 0, 0}},
        {"top first, from 2: bottom, then past the height", topRowFirst, 2, {0x30, 0x31, 0, 0, 0, 0, 0, 0}},
        {"bottom first, from 2: top, then past the height", bottomRowFirst, 2, {0x10, 0x11, 0, 0, 0, 0, 0, 0}},
        {"from the height: all past it", bottomRowFirst, 3, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"from -1: before the first stored row", bottomRowFirst, -1, {0, 0, 0, 0, 0x30, 0x31, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = threeRowImage(c.rowOrder);
        EXPECT_EQ(convertStrip(image.get(), 8, 2, c.firstStoredRow), c.expected);
    }
}

// A last strip may hold fewer rows than begin was asked for: only those are written.
TEST(HostConvertRows, ShorterStripWritesOnlyItsRows)
{
    auto image = threeRowImage(topRowFirst);
    HostBitmap* bitmap = &image->record.bitmap;
    const auto param1 = reinterpret_cast<std::uintptr_t>(image.get());
    std::uintptr_t context = 0;
    void* buffer = nullptr;
    std::uintptr_t extra = 0;
    std::uint32_t flags = 0;
    ASSERT_EQ(hostBeginConvert(bitmap, &context, 8, &flags, &buffer, 2, param1, 0, &extra), Success);
    std::memset(buffer, 0xCD, 8);
    EXPECT_EQ(hostConvertStrip(bitmap, context, buffer, 2, 1, flags, param1, 0, extra), Success);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{0x30, 0x31, 0, 0, 0xCD, 0xCD, 0xCD, 0xCD}));
    EXPECT_EQ(hostEndConvert(bitmap, &context, &flags, &buffer, &extra), Success);
}

// One conversion of two strips, one row each, the palette changed between them: a module may
// hand the palette over late, or a host change it while a save runs. The second strip goes
// through the palette of its own time, not the plan the first one made.
TEST(HostConvertRows, PaletteChangedBetweenStripsOfOneConversionIsFollowed)
{
    auto gray = [](std::uint8_t level) { return PaletteEntry{{level, level, level}, 0}; };
    struct Case {
        const char* name;
        std::int32_t sourceBits;
        std::int32_t width;
        Bytes row;  // both rows, one stride each
        std::vector<PaletteEntry> before;
        std::vector<PaletteEntry> after;  // empty: the palette is dropped
        std::int32_t targetBits;
        Bytes first;
        Bytes second;
    };
    const std::vector<Case> cases = {
        {"8 bits to 8, gray then light and dark", 8, 2, {0, 1, 0, 0}, {gray(0), gray(1)}, {gray(200), gray(10)}, 8,
         {0, 1, 0, 0}, {200, 10, 0, 0}},
        {"8 bits to 24, gray then light and dark", 8, 2, {0, 1, 0, 0}, {gray(0), gray(1)}, {gray(200), gray(10)}, 24,
         {0, 0, 0, 1, 1, 1, 0, 0}, {200, 200, 200, 10, 10, 10, 0, 0}},
        {"8 bits to 1, two darks then white and black", 8, 2, {0, 1, 0, 0}, {gray(0), gray(1)}, {gray(255), gray(0)},
         1, {0x00, 0, 0, 0}, {0x80, 0, 0, 0}},
        {"1 bit to 1, black and white then inverted", 1, 8, {0xF0, 0, 0, 0}, {gray(0), gray(255)},
         {gray(255), gray(0)}, 1, {0xF0, 0, 0, 0}, {0x0F, 0, 0, 0}},
        {"8 bits to 8, red then no palette: the bytes are gray levels", 8, 2, {0, 1, 0, 0},
         {PaletteEntry{{255, 0, 0}, 0}, PaletteEntry{{255, 0, 0}, 0}}, {}, 8, {76, 76, 0, 0}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stored = c.row;
        stored.insert(stored.end(), c.row.begin(), c.row.end());
        auto image = makeImage(c.width, 2, c.sourceBits, c.before, stored);
        HostBitmap* bitmap = &image->record.bitmap;
        const auto param1 = reinterpret_cast<std::uintptr_t>(image.get());
        std::uintptr_t context = 0;
        void* buffer = nullptr;
        std::uintptr_t extra = 0;
        std::uint32_t flags = 0;
        ASSERT_EQ(hostBeginConvert(bitmap, &context, c.targetBits, &flags, &buffer, 1, param1, 0, &extra), Success);
        const auto* strip = static_cast<const std::uint8_t*>(buffer);
        ASSERT_EQ(hostConvertStrip(bitmap, context, buffer, 0, 1, flags, param1, 0, extra), Success);
        EXPECT_EQ(Bytes(strip, strip + c.first.size()), c.first);
        EXPECT_EQ(kernelSetPalette(bitmap, c.after.data(), static_cast<std::int32_t>(c.after.size())), 1);
        ASSERT_EQ(hostConvertStrip(bitmap, context, buffer, 1, 1, flags, param1, 0, extra), Success);
        EXPECT_EQ(Bytes(strip, strip + c.second.size()), c.second);
        EXPECT_EQ(hostEndConvert(bitmap, &context, &flags, &buffer, &extra), Success);
    }
}

}  // namespace
