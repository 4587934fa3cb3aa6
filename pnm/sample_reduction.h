// Samples of more than 8 bits reach the host's rows as 8-bit levels: after the clamp to the
// maximum, (s × 255 + maximum / 2) / maximum, so that an image of 16-bit samples shows as other
// readers show it.
#pragma once

#include <cstdint>

// The division by a maximum of 256 to 65535 as a multiplication: for every numerator below 2^24
// (every s × 255 + maximum / 2 is), n / maximum = (n × multiplier) >> shift.
struct SampleReduction {
    std::uint32_t maxValue;
    std::uint32_t half;
    std::uint32_t multiplier;
    std::uint32_t shift;
};

SampleReduction pnmSampleReduction(std::int32_t maxValue);

// One sample of up to 65535 (any larger one is clamped like one above the maximum).
inline std::uint8_t pnmReduceSample(const SampleReduction& reduction, std::uint32_t sample)
{
    const std::uint32_t clamped = sample < reduction.maxValue ? sample : reduction.maxValue;
    const std::uint64_t numerator = std::uint64_t{clamped} * 255u + reduction.half;
    return static_cast<std::uint8_t>((numerator * reduction.multiplier) >> reduction.shift);
}

// `count` samples of two bytes each, most significant first, from `source` into `target` (which
// may be no other memory), each clamped to `maxValue` (256 to 65535) and reduced.
void pnmReduceWideSamples(std::uint8_t* target, const std::uint8_t* source, std::int32_t count,
                          std::int32_t maxValue);
