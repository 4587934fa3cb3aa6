// Samples of a file whose maximum is below 255 are held to that maximum as they are loaded, so
// that no sample ever indexes past the graymap's palette.
#pragma once

#include <cstdint>

// row[i] := the smaller of row[i] and maxValue for every i < count; with a maxValue of 255 or
// more nothing changes.
void pnmClampSamples(std::uint8_t* row, std::int32_t count, std::int32_t maxValue);
