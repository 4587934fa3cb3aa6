// The levels of a graymap or pixmap whose maximum is below 255. The module keeps them as they are
// on load (the toolkit's convention), and a save writes them against 255 (a pixmap always, a
// graymap into any variant but a graymap's), so the picture comes out darker than the file is
// in every other program. pnmhost says so, and with --scale-levels scales them to 0..255 on the
// host's side, between the module's load and its save, as netpbm's pamdepth does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/kernel/imgkernel.h"

// Each level v of 0 to `maximum` as round(v * 255 / maximum); a level above the maximum as 255.
struct LevelScale {
    std::uint8_t level[256];
};

// The maximum of IN's levels when they are raw ones below 255: IN is a graymap or pixmap
// (`inFormatCode`) whose header gives a maximum from 1 to 254. Else 0: there is nothing to
// scale (a bitmap, a maximum of 255, or samples above 255, which the load scales itself).
std::int32_t rawLevelsMaximum(std::int32_t inFormatCode, std::optional<std::int64_t> headerMaximum);
// Whether a save into `outFormatCode` (0 for a BMP file) shows raw levels of IN darker than they
// are: all but a graymap saved as a graymap, which keeps its maximum.
bool rawLevelsShowDarker(std::int32_t inFormatCode, std::int32_t outFormatCode);
// "IN: levels 0..15 kept as they are (the toolkit's convention); --scale-levels scales them to
// 0..255"
std::string rawLevelsLine(const std::string& in, std::int32_t maximum);

LevelScale levelScale(std::int32_t maximum);
// A graymap's levels are its palette's: every colour byte of its colorCount entries, scaled.
void scalePaletteLevels(KernelBitmap* record, const LevelScale& scale);
// A pixmap's levels are its rows' bytes: `count` of them from `bytes` on, scaled in place.
void scaleByteLevels(std::uint8_t* bytes, std::size_t count, const LevelScale& scale);

