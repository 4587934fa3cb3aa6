#include "pnm/sample_reduction.h"

#include "platform/processor_features.h"

#if defined(PROCESSOR_SSE2_CODE)
#include <emmintrin.h>
#endif

namespace {

// Numerators stay below 2^24: 65535 × 255 + 32767 < 2^24.
constexpr std::uint32_t numeratorBits = 24;

void reduceEach(std::uint8_t* target, const std::uint8_t* source, std::int32_t count,
                const SampleReduction& reduction)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t sample = std::uint32_t{source[2 * i]} << 8 | source[2 * i + 1];
        target[i] = pnmReduceSample(reduction, sample);
    }
}

#if defined(PROCESSOR_SSE2_CODE)
// The maximum 65535, which nearly every 16-bit file has, sixteen samples at a time. There the
// reduction is (s + 128) / 257 (since 65535 = 255 × 257, and the rest of 255 × (s + 128) + 127
// never reaches a multiple of 65535 that (s + 128) / 257 does not), a sum that saturates at
// 65535 where the quotient is 255 anyway, and the division a multiplication by 65281 / 2^24,
// exact below 2^16 since 257 × 65281 = 2^24 + 1. The stack pointer is realigned on entry, since
// a caller built for 4-byte alignment may call in.
__attribute__((target("sse2"), force_align_arg_pointer)) void reduceFullRangeSse2(
    std::uint8_t* target, const std::uint8_t* source, std::int32_t count)
{
    const __m128i rounding = _mm_set1_epi16(128);
    const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(65281));
    std::int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i levels[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i words =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * i + 16 * half));
            // Most significant byte first in the file: swap the bytes of every word.
            const __m128i sample = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
            const __m128i sum = _mm_adds_epu16(sample, rounding);
            levels[half] = _mm_srli_epi16(_mm_mulhi_epu16(sum, reciprocal), 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(levels[0], levels[1]));
    }
    reduceEach(target + i, source + 2 * i, count - i, pnmSampleReduction(65535));
}
#endif

}  // namespace

SampleReduction pnmSampleReduction(std::int32_t maxValue)
{
    const auto divisor = static_cast<std::uint32_t>(maxValue);
    // The divisor's bits, rounded up: 2^(bits - 1) < divisor <= 2^bits.
    std::uint32_t bits = 0;
    while ((std::uint32_t{1} << bits) < divisor) ++bits;
    const std::uint32_t shift = numeratorBits + bits;
    // The multiplier 2^shift / divisor rounded up, below 2^25: floor(n × multiplier / 2^shift)
    // is n / divisor for every n below 2^numeratorBits.
    const std::uint64_t multiplier = ((std::uint64_t{1} << shift) + divisor - 1) / divisor;
    return SampleReduction{divisor, divisor / 2, static_cast<std::uint32_t>(multiplier), shift};
}

void pnmReduceWideSamples(std::uint8_t* target, const std::uint8_t* source, std::int32_t count,
                          std::int32_t maxValue)
{
#if defined(PROCESSOR_SSE2_CODE)
    if (maxValue == 65535 && processorHasSse2()) {
        reduceFullRangeSse2(target, source, count);
        return;
    }
#endif
    reduceEach(target, source, count, pnmSampleReduction(maxValue));
}
