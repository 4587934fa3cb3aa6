// The host's bitmap with its pixels: the kernel's bitmap record that the module sees, and rows of
// bytesPerLine bytes at 1, 8 or 24 bits per pixel, stored in the order its rowOrder gives
// (topRowFirst or bottomRowFirst). Its palette lives in the kernel record.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/host/pixel_storage.h"
#include "toolkit/kernel/imgkernel.h"

// One call of the strip callback, as it arrived.
struct StripDelivery {
    std::int32_t flags;
    std::int32_t firstRow;
    std::int32_t rowCount;
    const void* stripBuffer;
    std::uintptr_t callbackUserData;
    std::int32_t bitmapRowOrder;  // the bitmap's rowOrder and order when the strip arrived
    std::int32_t bitmapOrder;
    std::vector<std::uint8_t> bytes;  // rowCount rows of bytesPerLine bytes, padding included
};

struct HostImage {
    KernelBitmap record;
    std::int32_t bitsPerPixel;
    std::int32_t bytesPerLine;
    PixelBytes pixels;
    std::vector<StripDelivery> deliveries;
    // The callback answers stopAnswer on delivery number stopAtDelivery (counted from 1); 0: never.
    std::int32_t stopAtDelivery;
    std::int32_t stopAnswer;
};

// Sizes the image and zero-fills its record, pixels and palette. False when it cannot be held.
bool allocateHostImage(HostImage* image, std::int32_t width, std::int32_t height,
                       std::int32_t bitsPerPixel);
// The row `topRow` rows below the top, whatever the storage order.
const std::uint8_t* hostImageRow(const HostImage& image, std::int32_t topRow);
// Copies a strip of rowCount rows into the stored rows from firstRow on, in the row order the
// module gave the bitmap, which is also the order the bitmap stores them in; rows outside the
// image are left out.
void copyStripIntoImage(HostImage* image, const void* stripBuffer, std::int32_t firstRow,
                        std::int32_t rowCount);
// The strip callback: callbackContext is the HostImage. Copies each strip into the rows the
// module names, in the row order the module gave the bitmap.
std::int32_t hostStripCallback(std::uintptr_t callbackContext, HostBitmap* bitmap, void* stripBuffer,
                               std::int32_t flags, std::int32_t firstRow, std::int32_t rowCount,
                               std::uintptr_t callbackUserData);
