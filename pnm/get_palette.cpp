#include <cstring>

#include "pnm/codec.h"
#include "pnm/variant_table.h"

std::int32_t pnmGetPalette(FilterState* state, PaletteRequest* request)
{
    std::memset(request->entries, 0, sizeof request->entries);
    const PnmVariant* variant = pnmVariantByDigit(state->variant);
    if (variant != nullptr && !variant->hasMaxValue) {
        // Entry 0 black, entry 1 white: the decoded bitmap rows hold 1 for white.
        std::memset(request->entries[1].color, 255, sizeof request->entries[1].color);
        request->count = state->colorCount;
    } else if (variant != nullptr && variant->samplesPerPixel == 1) {
        // Samples of two bytes reach the host as 8-bit levels: their colorCount is 256, and so
        // the levels always fit the record.
        const std::int32_t count =
            state->colorCount < paletteCapacity ? state->colorCount : paletteCapacity;
        for (std::int32_t level = 0; level < count; ++level) {
            std::memset(request->entries[level].color, level, sizeof request->entries[level].color);
        }
        request->count = count;
    } else {
        request->count = 0;
    }
    return Success;
}
