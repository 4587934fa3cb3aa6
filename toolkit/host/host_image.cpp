/*
 * Holds a picture in host memory and fills it from the strips a module delivers. allocateHostImage
 * must come first, since copying and row lookup rely on the height and stride it sets.
 * hostStripCallback then logs a delivery, copies its rows through copyStripIntoImage and returns 1
 * or the chosen stop answer.
 */
#include "toolkit/host/host_image.h"

#include <algorithm>
#include <cstring>

#include "abi/host_bitmap.h"

bool allocateHostImage(HostImage* image, std::int32_t width, std::int32_t height,
                       std::int32_t bitsPerPixel)
{
    if (width < 0 || height < 0) return false;
    const std::int64_t stride = hostRowStride(width, bitsPerPixel);
    const std::int64_t size = stride * height;
    // The stride needs its own test: with height 0 the size is 0 however wide the row, and the
    // stride is narrowed to 32 bits below.
    if (stride > largestHostSize || size > largestHostSize) return false;
    std::memset(&image->record, 0, sizeof image->record);
    image->record.bitmap.width = width;
    image->record.bitmap.height = height;
    image->record.bitmap.rowOrder = topRowFirst;
    image->bitsPerPixel = bitsPerPixel;
    image->bytesPerLine = static_cast<std::int32_t>(stride);
    // The log starts empty so that deliveries count from 1 again; stopAtDelivery and stopAnswer
    // keep what the caller set.
    image->deliveries.clear();
    return image->pixels.assignZeros(static_cast<std::size_t>(size));
}

const std::uint8_t* hostImageRow(const HostImage& image, std::int32_t topRow)
{
    const std::int32_t height = image.record.bitmap.height;
    // In a bottom-first image of height 5, top row 0 is stored row 4.
    const std::int32_t stored =
        image.record.bitmap.rowOrder == bottomRowFirst ? height - 1 - topRow : topRow;
    return image.pixels.data() + static_cast<std::size_t>(stored) * image.bytesPerLine;
}

void copyStripIntoImage(HostImage* image, const void* stripBuffer, std::int32_t firstRow,
                        std::int32_t rowCount)
{
    // The strip's rows are consecutive, as the stored rows are: one copy for the rows inside the
    // image. Rows of width 0 hold nothing to copy.
    const std::int32_t first = std::max(firstRow, 0);
    const std::int32_t end = std::min(firstRow + rowCount, image->record.bitmap.height);
    if (end <= first || image->bytesPerLine == 0) return;
    const auto stride = static_cast<std::size_t>(image->bytesPerLine);
    // Rows cut off above the image are skipped in the source too: firstRow -2 with rowCount 5
    // copies strip rows 2 to 4 into stored rows 0 to 2.
    std::memcpy(image->pixels.data() + static_cast<std::size_t>(first) * stride,
                static_cast<const std::uint8_t*>(stripBuffer) + static_cast<std::size_t>(first - firstRow) * stride,
                static_cast<std::size_t>(end - first) * stride);
}

std::int32_t hostStripCallback(std::uintptr_t callbackContext, HostBitmap* bitmap, void* stripBuffer,
                               std::int32_t flags, std::int32_t firstRow, std::int32_t rowCount,
                               std::uintptr_t callbackUserData)
{
    auto* image = reinterpret_cast<HostImage*>(callbackContext);
    const auto* strip = static_cast<const std::uint8_t*>(stripBuffer);
    const std::size_t stripBytes = static_cast<std::size_t>(rowCount) * image->bytesPerLine;
    image->deliveries.push_back(StripDelivery{flags, firstRow, rowCount, stripBuffer, callbackUserData,
                                              bitmap->rowOrder, bitmap->order, std::vector<std::uint8_t>(strip, strip + stripBytes)});
    copyStripIntoImage(image, stripBuffer, firstRow, rowCount);
    // The strip is already logged and copied here, so stopping at delivery 2 still keeps that
    // delivery's rows.
    if (image->stopAtDelivery != 0 &&
        static_cast<std::int32_t>(image->deliveries.size()) == image->stopAtDelivery) {
        return image->stopAnswer;
    }
    return 1;
}
