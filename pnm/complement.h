// The bitwise complement of a run of bytes: a PNM bitmap's 1 is black, the host's 1 is white.
#pragma once

#include <cstdint>

// target[i] := ~source[i] for every i < count; the two runs do not overlap.
void pnmComplementBytes(std::uint8_t* target, const std::uint8_t* source, std::int32_t count);
