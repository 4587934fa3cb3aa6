/*
 * Builds small host images from literal bytes and runs one whole conversion over them, from begin
 * through one strip to end. expectRowConversions joins the two for tables of single rows. Failures
 * are reported to the running test rather than thrown, so the helpers return something usable and
 * the caller continues.
 */
#include "convert_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "toolkit/host/host_convert.h"

std::unique_ptr<HostImage> makeImage(std::int32_t width, std::int32_t height,
                                     std::int32_t bitsPerPixel, const std::vector<PaletteEntry>& palette,
                                     const Bytes& stored)
{
    auto image = std::make_unique<HostImage>();
    if (!allocateHostImage(image.get(), width, height, bitsPerPixel)) {
        ADD_FAILURE() << "cannot allocate the image";
        // Returns the image object rather than null, so callers can dereference the result even
        // after the reported failure.
        return image;
    }
    EXPECT_EQ(stored.size(), image->pixels.size()) << "fixture rows and image size differ";
    // The size check above does not stop the test, so the copy is limited to what both sides hold.
    const std::size_t size = std::min(stored.size(), image->pixels.size());
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (size > 0) std::memcpy(image->pixels.data(), stored.data(), size);
    if (!palette.empty()) {
        EXPECT_EQ(kernelSetPalette(&image->record.bitmap, palette.data(),
                                   static_cast<std::int32_t>(palette.size())),
                  1);
    }
    return image;
}

std::vector<PaletteEntry> grayPalette()
{
    std::vector<PaletteEntry> entries(256);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        entries[i] = PaletteEntry{{level, level, level}, 0};
    }
    return entries;
}

Bytes convertStrip(HostImage* image, std::int32_t targetBits, std::int32_t rowsPerStrip,
                   std::int32_t firstStoredRow)
{
    HostBitmap* bitmap = &image->record.bitmap;
    // The conversion finds its image through this parameter; the 0 passed after it means that
    // there is no log.
    const auto param1 = reinterpret_cast<std::uintptr_t>(image);
    std::uintptr_t context = 0;
    void* buffer = nullptr;
    std::uintptr_t extra = 0;
    std::uint32_t flags = 0;
    if (hostBeginConvert(bitmap, &context, targetBits, &flags, &buffer, rowsPerStrip, param1, 0,
                         &extra) != Success) {
        ADD_FAILURE() << "begin failed";
        return {};
    }
    // Rows are padded to 4 bytes: 3 pixels at 24 bits take 9 bytes and a stride of 12.
    const std::size_t size =
        static_cast<std::size_t>(hostRowStride(bitmap->width, targetBits)) * rowsPerStrip;
    std::memset(buffer, 0xCD, size);
    Bytes strip;
    if (hostConvertStrip(bitmap, context, buffer, firstStoredRow, rowsPerStrip, flags, param1, 0,
                         extra) == Success) {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        // Copied before hostEndConvert, which takes the buffer back.
        strip.assign(bytes, bytes + size);
    } else {
        ADD_FAILURE() << "strip failed";
    }
    // Runs after a failed strip as well, so the begin is still matched by an end.
    EXPECT_EQ(hostEndConvert(bitmap, &context, &flags, &buffer, &extra), Success);
    return strip;
}

void expectRowConversions(const std::vector<RowConversionCase>& cases)
{
    for (const RowConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = makeImage(c.width, 1, c.sourceBits, c.palette, c.row);
        EXPECT_EQ(convertStrip(image.get(), c.targetBits, 1, 0), c.expected);
    }
}
