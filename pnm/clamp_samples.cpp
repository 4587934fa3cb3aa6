#include "pnm/clamp_samples.h"

#include <cstring>

#include "platform/processor_features.h"

#if defined(PROCESSOR_SSE2_CODE)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint32_t lowBits = 0x7F7F7F7Fu;
constexpr std::uint32_t highBits = 0x80808080u;
constexpr std::uint32_t eachByte = 0x01010101u;

// Four bytes at a time, with no branch on the samples: the cost of a row must not depend on how
// many of its samples lie above the maximum. A byte exceeds the maximum when its low seven bits
// exceed the maximum's, taking its top bit into account: below 128 a set top bit alone is
// enough, from 128 on it is needed as well.
void clampWords(std::uint8_t* row, std::int32_t count, std::uint8_t largest)
{
    const std::uint32_t largestLow = largest & 0x7Fu;
    const bool largestHigh = largest >= 0x80;
    // Adding this to a byte's low seven bits sets its top bit exactly when they exceed the
    // maximum's; no sum carries into the next byte.
    const std::uint32_t bias = (0x7Fu - largestLow) * eachByte;
    const std::uint32_t largestBytes = largest * eachByte;
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, row + i, sizeof word);
        const std::uint32_t lowAbove = (word & lowBits) + bias;
        const std::uint32_t above = (largestHigh ? lowAbove & word : lowAbove | word) & highBits;
        const std::uint32_t mask = (above >> 7) * 0xFFu;
        word = (word & ~mask) | (largestBytes & mask);
        std::memcpy(row + i, &word, sizeof word);
    }
    for (; i < count; ++i) {
        if (row[i] > largest) row[i] = largest;
    }
}

#if defined(PROCESSOR_SSE2_CODE)
// Thirty-two bytes at a time through the unsigned byte minimum, on processors that have SSE2
// (all but the oldest). The stack pointer is realigned on entry, since a caller built for 4-byte
// alignment may call in.
__attribute__((target("sse2"), force_align_arg_pointer)) void clampSse2(std::uint8_t* row, std::int32_t count,
                                                                        std::uint8_t largest)
{
    const __m128i limit = _mm_set1_epi8(static_cast<char>(largest));
    std::int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        auto* first = reinterpret_cast<__m128i*>(row + i);
        auto* second = reinterpret_cast<__m128i*>(row + i + 16);
        _mm_storeu_si128(first, _mm_min_epu8(_mm_loadu_si128(first), limit));
        _mm_storeu_si128(second, _mm_min_epu8(_mm_loadu_si128(second), limit));
    }
    clampWords(row + i, count - i, largest);
}
#endif

}  // namespace

void pnmClampSamples(std::uint8_t* row, std::int32_t count, std::int32_t maxValue)
{
    if (maxValue >= 255) return;
    const auto largest = static_cast<std::uint8_t>(maxValue);
#if defined(PROCESSOR_SSE2_CODE)
    if (processorHasSse2()) {
        clampSse2(row, count, largest);
        return;
    }
#endif
    clampWords(row, count, largest);
}
