// The PNM header as the module reads it: the magic, then width, height and (but for the bitmaps)
// the maximum sample value, as decimal fields between separators, with comments anywhere between
// them. The first separator after the last field ends the header, and the raster begins at the
// very next byte. The reader never reads past that byte, and a file that ends (or fails to read)
// before it has no header: what was parsed by then describes no image the file holds.
#include <cstdint>
#include <limits>

#include "filter/image_size.h"
#include "pnm/codec.h"
#include "pnm/separators.h"
#include "pnm/variant_table.h"
#include "runtime/context.h"

namespace {

enum HeaderParseState : std::int32_t {
    BeforeWidth = 1,
    InWidth = 2,
    InHeight = 3,
    InMaxValue = 4,
};

constexpr std::int32_t largestValue = std::numeric_limits<std::int32_t>::max();

bool readByte(std::int32_t handle, std::uint8_t* byte)
{
    return streamRead(handle, byte, 1) == 1;
}

}  // namespace

std::int32_t pnmReadHeader(std::int32_t handle, FilterState* state)
{
    streamSeek(handle, 0, 0);
    std::uint8_t magic[2];
    if (streamRead(handle, magic, 2) != 2) return ReadFailed;
    if (magic[0] != 'P') return BadFormat;
    state->headerLength = 2;
    const PnmVariant* variant = pnmVariantByDigit(static_cast<std::uint8_t>(magic[1] - '0'));
    if (variant == nullptr) return BadFormat;
    state->formatCode = variant->formatCode;
    state->variant = variant->digit;

    HeaderParseState parseState = BeforeWidth;
    std::int32_t* field = nullptr;
    bool digitRead = false;
    bool stop = false;
    std::uint8_t byte = 0;
    while (!stop) {
        if (!readByte(handle, &byte)) return ReadFailed;
        // A header longer than any position a stream can report is not one.
        if (state->headerLength == largestValue) return BadHeaderValue;
        ++state->headerLength;
        if (pnmIsSeparator(byte)) {
            // A run of separators counts as one: only a separator after a digit ends a field.
            if (!digitRead) continue;
            switch (parseState) {
            case InWidth:
                field = &state->height;
                parseState = InHeight;
                digitRead = false;
                break;
            case InHeight:
                if (!variant->hasMaxValue) {
                    stop = true;
                } else {
                    field = &state->maxValue;
                    parseState = InMaxValue;
                    digitRead = false;
                }
                break;
            default:
                stop = true;
                break;
            }
        } else if (byte == '#') {
            // A comment runs to its line feed and does not end the field it interrupts.
            std::uint8_t commentByte = 0;
            do {
                if (!readByte(handle, &commentByte)) return ReadFailed;
                if (state->headerLength == largestValue) return BadHeaderValue;
                ++state->headerLength;
            } while (commentByte != 10);
        } else {
            if (parseState == BeforeWidth) {
                parseState = InWidth;
                field = &state->width;
            }
            const std::uint8_t value = static_cast<std::uint8_t>(byte - '0');
            if (value > 9) return BadHeaderValue;
            const std::int64_t accumulated = std::int64_t{*field} * 10 + value;
            if (accumulated > largestValue) return BadHeaderValue;
            *field = static_cast<std::int32_t>(accumulated);
            digitRead = true;
        }
    }

    // Sizes are derived only from a header they can describe exactly: the host's image and the
    // raster's rows, which hold two bytes per sample for a maximum above 255.
    if (variant->hasMaxValue && state->maxValue > pnmLargestMaxValue) return BadHeaderValue;
    if (!imageSizesFit(state->width, state->height, pnmRasterBitsPerPixel(*variant, state->maxValue))) {
        return BadHeaderValue;
    }

    state->bitsPerPixel = variant->bitsPerPixel;
    state->colorCount = pnmColorCount(*variant, state->maxValue);
    state->order = 0;
    state->rowOrder = topRowFirst;
    state->codecRowBytes = pnmCodecRowBytes(*variant, state->width, state->maxValue);
    state->pageCount = 1;
    state->pageNumber = 1;
    return Success;
}
