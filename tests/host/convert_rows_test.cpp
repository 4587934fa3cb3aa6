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

}  // namespace
