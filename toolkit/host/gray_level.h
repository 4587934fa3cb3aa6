// The gray level of a colour, (299 R + 587 G + 114 B + 500) / 1000 rounded down, which is exact
// for a gray since the weights add up to 1000. Computed from three tables of the weighted
// components in fixed point with 22 fractional bits: a sum and a shift per pixel, no multiply or
// division. Each table entry is rounded down and the blue one carries half a thousandth more; the
// true quotient has a fractional part that is a whole number of thousandths, and the three
// roundings take off less than a millionth, so the shift gives exactly the quotient's whole part.
#pragma once

#include <cstdint>

struct GrayWeights {
    std::uint32_t red[256];
    std::uint32_t green[256];
    std::uint32_t blue[256];
};

constexpr GrayWeights makeGrayWeights()
{
    GrayWeights weights{};
    constexpr std::uint64_t one = std::uint64_t{1} << 22;
    for (std::uint64_t v = 0; v < 256; ++v) {
        weights.red[v] = static_cast<std::uint32_t>(299 * v * one / 1000);
        weights.green[v] = static_cast<std::uint32_t>(587 * v * one / 1000);
        weights.blue[v] = static_cast<std::uint32_t>((114 * v + 500) * one / 1000 + one / 2000);
    }
    return weights;
}

inline constexpr GrayWeights grayWeights = makeGrayWeights();

inline std::uint8_t hostGrayLevel(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<std::uint8_t>((grayWeights.red[r] + grayWeights.green[g] + grayWeights.blue[b]) >> 22);
}
