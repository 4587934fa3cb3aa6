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

// The same quotient in 16-bit lanes throughout. With H = 2 R + 4 G and L = 43 R + 75 G + 114 B,
// 299 R + 587 G + 114 B = 128 H + L, so (sum + 500) / 8 rounded down is 16 H + (L + 500) / 8:
// below 2^15, as the SSE2 path's t. Every weight fits a signed byte, so H and L come from byte
// pairs multiplied and added at once (vpmaddubsw: 43 R + 75 G and 114 B are each below 2^15,
// their sum below 2^16).
//
// The pairs: each lane holds sixteen colours in 48 bytes, the lane's part of the registers a, b
// and c. Eight colours at a time, their (red, green) pairs and their (blue, 0) pairs are
// gathered by byte shuffles from two registers whose bytes start `start` bytes into the 48:
// colours 0 to 2 from a, 3 to 7 from a window 8 bytes in; colours 8 to 12 from a window 24 bytes
// in, 13 to 15 from c. A shuffle index of -1 leaves a byte to the other register.
struct PairShuffles {
    alignas(32) std::int8_t redGreen[32];
    alignas(32) std::int8_t blueZero[32];
};

constexpr PairShuffles makePairShuffles(int firstColour, int fromColour, int toColour, int start)
{
    PairShuffles shuffles{};
    for (int lane = 0; lane < 2; ++lane) {
        for (int i = 0; i < 8; ++i) {
            const int colour = firstColour + i;
            const bool here = colour >= fromColour && colour < toColour;
            const int at = 3 * colour - start;
            std::int8_t* redGreen = shuffles.redGreen + 16 * lane + 2 * i;
            std::int8_t* blueZero = shuffles.blueZero + 16 * lane + 2 * i;
            redGreen[0] = here ? static_cast<std::int8_t>(at) : std::int8_t{-1};
            redGreen[1] = here ? static_cast<std::int8_t>(at + 1) : std::int8_t{-1};
            blueZero[0] = here ? static_cast<std::int8_t>(at + 2) : std::int8_t{-1};
            blueZero[1] = -1;
        }
    }
    return shuffles;
}

constexpr PairShuffles firstFromA = makePairShuffles(0, 0, 3, 0);
constexpr PairShuffles firstFromWindow = makePairShuffles(0, 3, 8, 8);
constexpr PairShuffles secondFromWindow = makePairShuffles(8, 8, 13, 24);
constexpr PairShuffles secondFromC = makePairShuffles(8, 13, 16, 32);

__attribute__((target("avx2"))) inline __m256i pairsOf(const std::int8_t* shuffle, __m256i first, __m256i second,
                                                       const std::int8_t* secondShuffle)
{
    return _mm256_or_si256(_mm256_shuffle_epi8(first, _mm256_load_si256(reinterpret_cast<const __m256i*>(shuffle))),
                           _mm256_shuffle_epi8(second,
                                               _mm256_load_si256(reinterpret_cast<const __m256i*>(secondShuffle))));
}

// The gray levels of eight colours a lane, from the registers their bytes are in.
__attribute__((target("avx2"))) inline __m256i grayOfEightPairs(__m256i first, const PairShuffles& fromFirst,
                                                                __m256i second, const PairShuffles& fromSecond)
{
    const __m256i redGreen = pairsOf(fromFirst.redGreen, first, second, fromSecond.redGreen);
    const __m256i blueZero = pairsOf(fromFirst.blueZero, first, second, fromSecond.blueZero);
    const __m256i high = _mm256_maddubs_epi16(redGreen, _mm256_set1_epi16(2 | (4 << 8)));
    const __m256i low = _mm256_add_epi16(_mm256_maddubs_epi16(redGreen, _mm256_set1_epi16(43 | (75 << 8))),
                                         _mm256_maddubs_epi16(blueZero, _mm256_set1_epi16(114)));
    const __m256i eighths = _mm256_add_epi16(_mm256_slli_epi16(high, 4),
                                             _mm256_srli_epi16(_mm256_add_epi16(low, _mm256_set1_epi16(500)), 3));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(eighths, _mm256_set1_epi16(static_cast<short>(33555))), 6);
}

}  // namespace

// Thirty-two colours a step: the first sixteen in each register's low lane, the next sixteen in
// its high lane, so that every shuffle stays within a lane, as AVX2's do, and the lanes' grays
// come out in order. The stack pointer is realigned on entry, as for SSE2.
__attribute__((target("avx2"), force_align_arg_pointer)) void grayLevelsAvx2(const std::uint8_t* rgb,
                                                                             std::size_t count,
                                                                             std::uint8_t* out)
{
    constexpr std::size_t step = 2 * grayBlockColors;
    std::size_t i = 0;
    for (; i + step <= count; i += step, rgb += 3 * step) {
        const auto* at = reinterpret_cast<const __m128i*>(rgb);
        const __m256i a = _mm256_loadu2_m128i(at + 3, at);
        const __m256i b = _mm256_loadu2_m128i(at + 4, at + 1);
        const __m256i c = _mm256_loadu2_m128i(at + 5, at + 2);
        const __m256i first = grayOfEightPairs(a, firstFromA, _mm256_alignr_epi8(b, a, 8), firstFromWindow);
        const __m256i second = grayOfEightPairs(_mm256_alignr_epi8(c, b, 8), secondFromWindow, c, secondFromC);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(first, second));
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
