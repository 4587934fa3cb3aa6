#include <cstdio>
#include <cstring>

#include "pnm/codec.h"
#include "pnm/separators.h"
#include "pnm/variant_table.h"
#include "runtime/context.h"

namespace {

// Every saved header: the magic, a line feed, the comment "# KORV Labs." up to the line feed
// that ends it, the width and height, a line feed, and the maximum and a line feed where the
// variant has one.
constexpr char headerLineEnd = '\n';

// The longest header, with ten-digit width, height and maximum, is 49 characters.
constexpr std::size_t headerBufferSize = 50;

}  // namespace

std::int32_t pnmWriteHeader(SaveRequest*, std::int32_t handle, FilterState* state)
{
    if (streamSeek(handle, 0, 0) < 0) return WriteFailed;
    const PnmVariant* variant = pnmVariantByDigit(state->variant);
    if (variant == nullptr) {
        state->headerLength = 0;
        return WriteFailed;
    }
    char header[headerBufferSize];
    std::memset(header, 0, sizeof header);
    const auto width = static_cast<unsigned>(state->width);
    const auto height = static_cast<unsigned>(state->height);
    // A pixmap's header goes out before its rows with the maximum '000', which every reader
    // refuses, so that a file cut short by a failure never passes for an image; after the last
    // row the row encoder writes it again, with its maximum. Until then no header has been
    // written. A pixmap without rows has no last row: its first header is its final one.
    const bool pixmap = variant->samplesPerPixel == 3;
    const bool rowsToCome = pixmap && state->headerLength == 0 && state->height > 0;
    const auto maximum = rowsToCome ? 0u : static_cast<unsigned>(state->maxValue);
    if (!variant->hasMaxValue) {
        std::snprintf(header, sizeof header, "%s%c%c KORV Labs.%c%u %u%c", variant->magic, headerLineEnd,
                      pnmCommentStart, pnmCommentEnd, width, height, headerLineEnd);
    } else {
        std::snprintf(header, sizeof header, "%s%c%c KORV Labs.%c%u %u%c%03u%c", variant->magic, headerLineEnd,
                      pnmCommentStart, pnmCommentEnd, width, height, headerLineEnd, maximum, headerLineEnd);
    }
    state->headerLength = static_cast<std::int32_t>(std::strlen(header));
    return streamWrite(handle, header, state->headerLength) == state->headerLength ? Success : WriteFailed;
}
