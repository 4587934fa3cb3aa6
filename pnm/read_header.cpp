// The PNM header as the module reads it: the magic, then width, height and (but for the bitmaps)
// the maximum sample value, as decimal fields between separators, with comments anywhere between
// them. The first separator after the last field ends the header, and the raster begins at the
// very next byte. The reader never reads past that byte, and a file that ends (or fails to read)
// before it has no header: what was parsed by then describes no image the file holds.
#include <cstdint>
#include <limits>

#include "filter/image_size.h"
#include "pnm/codec.h"
#include "pnm/header_grammar.h"
#include "pnm/variant_table.h"
#include "runtime/context.h"

namespace {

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

    // A value that passes the largest the record holds reaches one above it and stays there.
    PnmHeaderParse parse = pnmHeaderParseStart(variant->hasMaxValue, std::int64_t{largestValue} + 1);
    std::int32_t* const fields[] = {&state->width, &state->height, &state->maxValue};
    for (;;) {
        std::uint8_t byte = 0;
        if (!readByte(handle, &byte)) return ReadFailed;
        // A header longer than any position a stream can report is not one.
        if (state->headerLength == largestValue) return BadHeaderValue;
        ++state->headerLength;
        const PnmHeaderStep step = pnmHeaderParseByte(&parse, byte);
        if (step == PnmHeaderStep::Digit) {
            // The record holds the digits parsed so far, which a refused header leaves there.
            const std::int64_t value = parse.values[parse.field];
            if (value > largestValue) return BadHeaderValue;
            *fields[parse.field] = static_cast<std::int32_t>(value);
        } else if (step == PnmHeaderStep::HeaderComplete) {
            break;
        } else if (step == PnmHeaderStep::BadByte) {
            return BadHeaderValue;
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
