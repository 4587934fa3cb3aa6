#include "toolkit/host/gray_row.h"

#include "toolkit/host/gray_level.h"

#if defined(PROCESSOR_SSE2_CODE)
#include <emmintrin.h>
#endif
#if defined(PROCESSOR_AVX2_CODE)
#include <immintrin.h>
#endif

void grayLevelsOneAtATime(const std::uint8_t* rgb, std::size_t count, std::uint8_t* out)
{
    for (std::size_t i = 0; i < count; ++i, rgb += 3) out[i] = hostGrayLevel(rgb[0], rgb[1], rgb[2]);
}

#if defined(PROCESSOR_SSE2_CODE)
namespace {

// Forty-eight bytes of sixteen colours into their sixteen reds, greens and blues. Each round sets
// the first half of the 48 bytes between the second: the byte at i moves to 2i mod 47 (the last
// stays), so after four rounds it is at 16i mod 47, which puts component c of colour k, byte
// 3k + c, at 16c + k.
__attribute__((target("sse2"))) inline void separateComponents(__m128i& a, __m128i& b, __m128i& c)
{
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        const __m128i first = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
        const __m128i second = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
        const __m128i third = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
        a = first;
        b = second;
        c = third;
    }
}

// The gray levels of eight colours whose components are 16-bit lanes. The weighted sum
// 299 R + 587 G + 114 B + 500 (below 2^18) is made in 32-bit lanes; its quotient by 1000 is that
// by 8 (a shift, leaving t below 2^15) and then by 125: t * 33555 / 2^22, whose excess over t / 125,
// t * 71 / (125 * 2^22), stays below the 1/125 that t / 125 lies under the next whole number.
__attribute__((target("sse2"))) inline __m128i grayOfEight(__m128i red, __m128i green, __m128i blue)
{
    const __m128i redGreenWeights = _mm_set1_epi32(299 | (587 << 16));
    const __m128i blueRoundingWeights = _mm_set1_epi32(114 | (500 << 16));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i blueOne0 = _mm_unpacklo_epi16(blue, one);
    const __m128i blueOne1 = _mm_unpackhi_epi16(blue, one);
    const __m128i sum0 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(red, green), redGreenWeights),
                                       _mm_madd_epi16(blueOne0, blueRoundingWeights));
    const __m128i sum1 = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(red, green), redGreenWeights),
                                       _mm_madd_epi16(blueOne1, blueRoundingWeights));
    const __m128i eighths = _mm_packs_epi32(_mm_srli_epi32(sum0, 3), _mm_srli_epi32(sum1, 3));
    return _mm_srli_epi16(_mm_mulhi_epu16(eighths, _mm_set1_epi16(static_cast<short>(33555))), 6);
}

}  // namespace

// The stack pointer is realigned on entry, since a caller built for 4-byte alignment may call in.
__attribute__((target("sse2"), force_align_arg_pointer)) void grayLevelsSse2(const std::uint8_t* rgb,
                                                                             std::size_t count,
                                                                             std::uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + grayBlockColors <= count; i += grayBlockColors, rgb += 3 * grayBlockColors) {
        const auto* at = reinterpret_cast<const __m128i*>(rgb);
        __m128i red = _mm_loadu_si128(at);
        __m128i green = _mm_loadu_si128(at + 1);
        __m128i blue = _mm_loadu_si128(at + 2);
        separateComponents(red, green, blue);
        const __m128i low = grayOfEight(_mm_unpacklo_epi8(red, zero), _mm_unpacklo_epi8(green, zero),
                                        _mm_unpacklo_epi8(blue, zero));
        const __m128i high = grayOfEight(_mm_unpackhi_epi8(red, zero), _mm_unpackhi_epi8(green, zero),
                                         _mm_unpackhi_epi8(blue, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    grayLevelsOneAtATime(rgb, count - i, out + i);
}
#endif

#if defined(PROCESSOR_AVX2_CODE)
namespace {

// Where each colour's component lies among the 48 bytes a lane holds in its three registers, as
// byte shuffles of each of them: the component's sixteen bytes come from the first register's
// bytes that hold it, then the second's, then the third's; -1 leaves a byte to the others.
struct ComponentShuffles {
    alignas(32) std::int8_t of[3][3][32];  // [component][register][byte], both lanes alike
};

constexpr ComponentShuffles makeComponentShuffles()
{
    ComponentShuffles shuffles{};
    for (int component = 0; component < 3; ++component) {
        for (int reg = 0; reg < 3; ++reg) {
            for (int k = 0; k < 16; ++k) {
                const int at = 3 * k + component - 16 * reg;
                const std::int8_t index = at >= 0 && at < 16 ? static_cast<std::int8_t>(at) : std::int8_t{-1};
                shuffles.of[component][reg][k] = index;
                shuffles.of[component][reg][16 + k] = index;
            }
        }
    }
    return shuffles;
}

constexpr ComponentShuffles componentShuffles = makeComponentShuffles();

__attribute__((target("avx2"))) inline __m256i componentOf(int component, __m256i a, __m256i b, __m256i c)
{
    const auto* shuffles = reinterpret_cast<const __m256i*>(componentShuffles.of[component]);
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a, _mm256_load_si256(shuffles)),
                                           _mm256_shuffle_epi8(b, _mm256_load_si256(shuffles + 1))),
                           _mm256_shuffle_epi8(c, _mm256_load_si256(shuffles + 2)));
}

// grayOfEight's arithmetic, for sixteen colours in the 16-bit lanes of two halves.
__attribute__((target("avx2"))) inline __m256i grayOfSixteen(__m256i red, __m256i green, __m256i blue)
{
    const __m256i redGreenWeights = _mm256_set1_epi32(299 | (587 << 16));
    const __m256i blueRoundingWeights = _mm256_set1_epi32(114 | (500 << 16));
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i sum0 = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(red, green), redGreenWeights),
                                          _mm256_madd_epi16(_mm256_unpacklo_epi16(blue, one), blueRoundingWeights));
    const __m256i sum1 = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(red, green), redGreenWeights),
                                          _mm256_madd_epi16(_mm256_unpackhi_epi16(blue, one), blueRoundingWeights));
    const __m256i eighths = _mm256_packs_epi32(_mm256_srli_epi32(sum0, 3), _mm256_srli_epi32(sum1, 3));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(eighths, _mm256_set1_epi16(static_cast<short>(33555))), 6);
}

}  // namespace

// Thirty-two colours a step: the first sixteen in each register's low lane, the next sixteen in
// its high lane, so that every shuffle and unpacking stays within a lane, as AVX2's do, and the
// lanes' grays come out in order. The stack pointer is realigned on entry, as for SSE2.
__attribute__((target("avx2"), force_align_arg_pointer)) void grayLevelsAvx2(const std::uint8_t* rgb,
                                                                             std::size_t count,
                                                                             std::uint8_t* out)
{
    constexpr std::size_t step = 2 * grayBlockColors;
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + step <= count; i += step, rgb += 3 * step) {
        const auto* at = reinterpret_cast<const __m128i*>(rgb);
        const __m256i a = _mm256_loadu2_m128i(at + 3, at);
        const __m256i b = _mm256_loadu2_m128i(at + 4, at + 1);
        const __m256i c = _mm256_loadu2_m128i(at + 5, at + 2);
        const __m256i red = componentOf(0, a, b, c);
        const __m256i green = componentOf(1, a, b, c);
        const __m256i blue = componentOf(2, a, b, c);
        const __m256i low = grayOfSixteen(_mm256_unpacklo_epi8(red, zero), _mm256_unpacklo_epi8(green, zero),
                                          _mm256_unpacklo_epi8(blue, zero));
        const __m256i high = grayOfSixteen(_mm256_unpackhi_epi8(red, zero), _mm256_unpackhi_epi8(green, zero),
                                           _mm256_unpackhi_epi8(blue, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
    // What is left, less than a step, goes sixteen at a time and then one at a time.
    grayLevelsSse2(rgb, count - i, out + i);
}
#endif

void grayLevels(const std::uint8_t* rgb, std::size_t count, std::uint8_t* out)
{
#if defined(PROCESSOR_AVX2_CODE)
    if (processorHasAvx2()) {
        grayLevelsAvx2(rgb, count, out);
        return;
    }
#endif
#if defined(PROCESSOR_SSE2_CODE)
    if (processorHasSse2()) {
        grayLevelsSse2(rgb, count, out);
        return;
    }
#endif
    grayLevelsOneAtATime(rgb, count, out);
}
