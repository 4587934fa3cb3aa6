#include "pnm/complement.h"

#include <cstring>

void pnmComplementBytes(std::uint8_t* target, const std::uint8_t* source, std::int32_t count)
{
    // A word at a time: bitmap rows are long, and the per-byte loop was the decoder's whole cost.
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, source + i, sizeof word);
        word = ~word;
        std::memcpy(target + i, &word, sizeof word);
    }
    for (; i < count; ++i) target[i] = static_cast<std::uint8_t>(~source[i]);
}
