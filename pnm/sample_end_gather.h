// The samples of a byte that a block of a plain raster's text completes, gathered into the row
// with one byte shuffle by index for each eight bytes of text (SSSE3's, which SSE2 lacks) rather
// than one bit scan a sample. A sample is a digit or more and the separator after it, which is
// no digit, so eight bytes complete at most four samples: two ends never stand side by side.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/processor_features.h"

#if defined(PROCESSOR_SSE2_CODE)
#include <tmmintrin.h>

// For one mask of the sample ends among eight bytes of text (bit j for byte j): the bytes of
// those ends in order, as indices into a sixteen-byte lane, once for eight bytes at the lane's
// start (low) and once for eight at its end (high: each index 8 more), then 0x80, which the
// shuffle turns into 0.
struct SampleEndIndices {
    alignas(16) std::uint8_t low[8];
    std::uint8_t high[8];
};

// Every mask's indices, and how many ends it marks.
struct SampleEndGathers {
    SampleEndIndices of[256];
    std::uint8_t count[256];
};

constexpr SampleEndGathers makeSampleEndGathers()
{
    SampleEndGathers gathers{};
    for (int mask = 0; mask < 256; ++mask) {
        int count = 0;
        for (int byte = 0; byte < 8; ++byte) {
            if ((mask >> byte & 1) == 0) continue;
            gathers.of[mask].low[count] = static_cast<std::uint8_t>(byte);
            gathers.of[mask].high[count] = static_cast<std::uint8_t>(byte + 8);
            ++count;
        }
        gathers.count[mask] = static_cast<std::uint8_t>(count);
        for (int rest = count; rest < 8; ++rest) {
            gathers.of[mask].low[rest] = 0x80;
            gathers.of[mask].high[rest] = 0x80;
        }
    }
    return gathers;
}

inline constexpr SampleEndGathers sampleEndGathers = makeSampleEndGathers();

// Stores the samples of `samples` whose bytes `ends` marks (its low 16 bits, bit j for byte j),
// in order, at row[complete] on, and answers the number complete after them. Each eight bytes
// store four bytes where their samples begin, the ones past their samples 0, which is what the
// row holds where nothing was stored yet: the caller keeps those four bytes within the row.
// Always inlined into its callers, which are built for SSSE3 or more.
__attribute__((target("ssse3"), always_inline)) inline std::int32_t pnmGatherSampleEnds(__m128i samples,
                                                                                       std::uint32_t ends,
                                                                                       std::uint8_t* row,
                                                                                       std::int32_t complete)
{
    const std::uint32_t low = ends & 0xFF;
    const std::uint32_t high = (ends >> 8) & 0xFF;
    const __m128i lowIndices = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sampleEndGathers.of[low].low));
    const __m128i highIndices = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sampleEndGathers.of[high].high));
    const auto lowSamples = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(samples, lowIndices)));
    const auto highSamples = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(samples, highIndices)));
    std::memcpy(row + complete, &lowSamples, sizeof lowSamples);
    complete += sampleEndGathers.count[low];
    std::memcpy(row + complete, &highSamples, sizeof highSamples);
    return complete + sampleEndGathers.count[high];
}
#endif
