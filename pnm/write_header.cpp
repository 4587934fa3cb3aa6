#include <cstdio>
#include <cstring>

#include "pnm/codec.h"
#include "runtime/context.h"

namespace {

// The longest header, with ten-digit width, height and maximum, is 49 characters.
constexpr std::size_t headerBufferSize = 50;

}  // namespace

std::int32_t pnmWriteHeader(SaveRequest*, std::int32_t handle, FilterState* state)
{
    if (streamSeek(handle, 0, 0) < 0) return WriteFailed;
    char header[headerBufferSize];
    std::memset(header, 0, sizeof header);
    const auto width = static_cast<unsigned>(state->width);
    const auto height = static_cast<unsigned>(state->height);
    // A pixmap's header goes out before its rows with the maximum '000', which every reader
    // refuses, so that a file cut short by a failure never passes for an image; after the last
    // row the row encoder writes it again, with its maximum. Until then no header has been
    // written. A pixmap without rows has no last row: its first header is its final one.
    const bool pixmap = state->variant == 3 || state->variant == 6;
    const bool rowsToCome = pixmap && state->headerLength == 0 && state->height > 0;
    const auto maximum = rowsToCome ? 0u : static_cast<unsigned>(state->maxValue);
    switch (state->variant) {
    case 1:
    case 4:
        std::snprintf(header, sizeof header, "P%d%c%c KORV Labs.%c%u %u%c", static_cast<int>(state->variant),
                      10, 35, 10, width, height, 10);
        break;
    case 2:
    case 3:
    case 5:
    case 6:
        std::snprintf(header, sizeof header, "P%d%c%c KORV Labs.%c%u %u%c%03u%c",
                      static_cast<int>(state->variant), 10, 35, 10, width, height, 10, maximum, 10);
        break;
    default:
        break;
    }
    state->headerLength = static_cast<std::int32_t>(std::strlen(header));
    if (state->headerLength == 0) return WriteFailed;
    return streamWrite(handle, header, state->headerLength) == state->headerLength ? Success : WriteFailed;
}
