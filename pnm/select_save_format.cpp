#include <algorithm>
#include <cstdint>

#include "abi/host_bitmap.h"
#include "abi/host_records.h"
#include "filter/image_size.h"
#include "pnm/codec.h"
#include "pnm/variant_table.h"
#include "abi/kernel.h"

namespace {

// The graymap's maximum: the largest colour byte of the palette's first `count` entries.
std::int32_t paletteMaximum(const PaletteEntry* entries, std::int32_t count)
{
    std::int32_t maximum = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        for (std::uint8_t component : entries[i].color) maximum = std::max<std::int32_t>(maximum, component);
    }
    return maximum;
}

}  // namespace

std::int32_t pnmSelectSaveFormat(SaveRequest* request, FilterState* state)
{
    HostBitmap* bitmap = request->bitmap;
    state->extraSaveFlags = 0;
    state->headerLength = 0;
    state->order = 0;
    state->rowOrder = topRowFirst;
    state->formatCode = request->formatCode;
    state->width = bitmap->width;
    state->height = bitmap->height;

    const PnmVariant* variant = pnmVariantByFormatCode(request->formatCode);
    if (variant == nullptr || request->bitsPerPixel != variant->bitsPerPixel) return BitsMismatch;
    // Only what the reader takes back is written.
    const std::int64_t rowBytes = pnmSaveRowBytes(*variant, state->width);
    if (!imageSizesFit(state->width, state->height, variant->bitsPerPixel) ||
        rowBytes > largestHostSize) {
        return BitsMismatch;
    }
    state->bitsPerPixel = variant->bitsPerPixel;
    state->variant = variant->digit;
    state->codecRowBytes = static_cast<std::int32_t>(rowBytes);

    if (!variant->hasMaxValue) {
        state->colorCount = 2;
    } else if (variant->samplesPerPixel == 1) {
        // The palette has room for 256 entries; a count beyond that, or below 0, says no more.
        const std::int32_t count = std::clamp<std::int32_t>(bitmap->colorCount, 0, paletteCapacity);
        PaletteEntry palette[paletteCapacity];
        const std::int32_t answer = kernelGetPalette(bitmap, 0, count, palette);
        if (answer != Success) return answer;
        // Without a palette the samples are gray levels of the full byte. A maximum of 0 would
        // make every sample out of range for other readers; 1 reads back the same pixels.
        state->maxValue = count == 0 ? 255 : std::max<std::int32_t>(1, paletteMaximum(palette, count));
        state->colorCount = state->maxValue + 1;
    } else {
        // A pixmap's samples are the host's colour bytes, on the scale 0 to 255: a smaller
        // maximum would have every other reader stretch them.
        state->maxValue = 255;
    }
    return Success;
}
