/*
 * Decides whether an image's levels are raw ones below 255, and scales them through a table. A
 * nonzero answer from rawLevelsMaximum is what levelScale takes; the table then serves palette
 * entries and row bytes alike.
 */
#include "tools/pnmhost/engine/raw_levels.h"

#include <algorithm>

#include "abi/filter_codes.h"

namespace {

bool isGraymap(std::int32_t formatCode)
{
    return formatCode == AsciiGraymap || formatCode == BinaryGraymap;
}

bool isPixmap(std::int32_t formatCode)
{
    return formatCode == AsciiPixmap || formatCode == BinaryPixmap;
}

}  // namespace

std::int32_t rawLevelsMaximum(std::int32_t inFormatCode, std::optional<std::int64_t> headerMaximum)
{
    if (!isGraymap(inFormatCode) && !isPixmap(inFormatCode)) return 0;
    if (!headerMaximum || *headerMaximum < 1 || *headerMaximum >= 255) return 0;
    return static_cast<std::int32_t>(*headerMaximum);
}

bool rawLevelsShowDarker(std::int32_t inFormatCode, std::int32_t outFormatCode)
{
    return !(isGraymap(inFormatCode) && isGraymap(outFormatCode));
}

std::string rawLevelsLine(const std::string& in, std::int32_t maximum)
{
    return in + ": levels 0.." + std::to_string(maximum) +
           " kept as they are (the toolkit's convention); --scale-levels scales them to 0..255";
}

// The maximum must be at least 1, as it is the divisor; the 0 that means nothing to scale must not
// come here. With a maximum of 100, level 1 gives (255 + 50) / 100 = 3, and level 200 is held at
// 100 and gives 255.
LevelScale levelScale(std::int32_t maximum)
{
    LevelScale scale{};
    for (std::int32_t v = 0; v < 256; ++v) {
        const std::int32_t kept = std::min(v, maximum);
        // Rounded to the nearest level, as netpbm's pamdepth scales a sample.
        scale.level[v] = static_cast<std::uint8_t>((kept * 255 + maximum / 2) / maximum);
    }
    return scale;
}

void scalePaletteLevels(KernelBitmap* record, const LevelScale& scale)
{
    // Keeps a negative or oversized colorCount from running the loop outside 256 entries.
    const std::int32_t count = std::clamp<std::int32_t>(record->bitmap.colorCount, 0, 256);
    for (std::int32_t i = 0; i < count; ++i) {
        for (std::uint8_t& component : record->palette[i].color) component = scale.level[component];
    }
}

void scaleByteLevels(std::uint8_t* bytes, std::size_t count, const LevelScale& scale)
{
    // Each byte must pass here once only: with a maximum of 100, a second pass would turn 3 into
    // 8.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = scale.level[bytes[i]];
}
