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
                      static_cast<int>(state->variant), 10, 35, 10, width, height, 10,
                      static_cast<unsigned>(state->maxValue), 10);
        break;
    default:
        break;
    }
    state->headerLength = static_cast<std::int32_t>(std::strlen(header));
    if (state->headerLength == 0) return WriteFailed;
    return streamWrite(handle, header, state->headerLength) == state->headerLength ? Success : WriteFailed;
}
