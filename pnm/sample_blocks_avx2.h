// The plain graymap and pixmap reader's widest block path for samples of a byte, on processors
// that have AVX2: thirty-two bytes of a row's text at once, computed in byte lanes as
// pnmTakeByteSampleBlock computes sixteen, the previous block's bytes carried across. It declines
// what that one declines, and the reader then goes on as it does there.
#pragma once

#include <cstdint>

#include "pnm/separator_block.h"
#include "platform/processor_features.h"

#if defined(PROCESSOR_AVX2_CODE)
#include <immintrin.h>

// A block's digits: 0xFF in each byte that is a digit, and each digit's value (0 in the other
// bytes).
struct DigitLanes32 {
    __m256i digits;
    __m256i values;
};

__attribute__((target("avx2"), always_inline)) inline DigitLanes32 pnmDigitLanes32(__m256i bytes)
{
    // Signed comparisons: a byte with its top bit set is below '0' and so no digit.
    const __m256i digits = _mm256_and_si256(_mm256_cmpgt_epi8(bytes, _mm256_set1_epi8('0' - 1)),
                                            _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), bytes));
    return {digits, _mm256_and_si256(_mm256_sub_epi8(bytes, _mm256_set1_epi8('0')), digits)};
}

// The lanes that the previous block and this one pass on to the bytes `back` before each:
// the previous block's second half and this one's first, side by side.
__attribute__((target("avx2"), always_inline)) inline __m256i pnmCarriedLanes32(__m256i previous, __m256i current)
{
    return _mm256_permute2x128_si256(previous, current, 0x21);
}

// Each byte's lane `back` bytes earlier in the text (1 to 15), from `carried` of the two blocks.
template <int back>
__attribute__((target("avx2"), always_inline)) inline __m256i pnmLanesBack32(__m256i carried, __m256i current)
{
    return _mm256_alignr_epi8(current, carried, 16 - back);
}

// The samples of a byte that end in a block of thirty-two bytes: samples[j] is the sample that
// the separator at byte j completes, where `ends` marks one.
struct ByteSampleBlock32 {
    __m256i samples;
    std::uint32_t ends;
};

// The block `current` after `previous` (no digits when the text starts here), whose bytes are
// `bytes`, as samples of a byte; false, as pnmTakeByteSampleBlock answers, when the block holds a
// byte that is neither digit nor separator or completes a sample of four digits or more or above
// 255. The same byte-lane arithmetic as there.
__attribute__((target("avx2"), always_inline)) inline bool pnmTakeByteSampleBlock32(const DigitLanes32& previous,
                                                                                    const DigitLanes32& current,
                                                                                    __m256i bytes,
                                                                                    ByteSampleBlock32* block)
{
    const auto digitMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(current.digits));
    const auto separatorMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(pnmSeparatorBytes32(bytes)));
    if ((digitMask | separatorMask) != 0xFFFFFFFFu) return false;
    const __m256i carriedDigits = pnmCarriedLanes32(previous.digits, current.digits);
    const __m256i carriedValues = pnmCarriedLanes32(previous.values, current.values);
    // runK: the K bytes before each byte are all digits.
    const __m256i run1 = pnmLanesBack32<1>(carriedDigits, current.digits);
    const __m256i run2 = _mm256_and_si256(run1, pnmLanesBack32<2>(carriedDigits, current.digits));
    const __m256i run3 = _mm256_and_si256(run2, pnmLanesBack32<3>(carriedDigits, current.digits));
    const __m256i run4 = _mm256_and_si256(run3, pnmLanesBack32<4>(carriedDigits, current.digits));
    // The digits one, two and three bytes back, each only where the run reaches it.
    const __m256i ones = pnmLanesBack32<1>(carriedValues, current.values);
    const __m256i tens = _mm256_and_si256(pnmLanesBack32<2>(carriedValues, current.values), run2);
    const __m256i hundreds = _mm256_and_si256(pnmLanesBack32<3>(carriedValues, current.values), run3);
    const __m256i twice = _mm256_add_epi8(tens, tens);
    const __m256i eight = _mm256_add_epi8(_mm256_add_epi8(twice, twice), _mm256_add_epi8(twice, twice));
    const __m256i below100 = _mm256_add_epi8(ones, _mm256_add_epi8(eight, twice));  // at most 99
    const __m256i h4 = _mm256_add_epi8(_mm256_add_epi8(hundreds, hundreds), _mm256_add_epi8(hundreds, hundreds));
    const __m256i h16 = _mm256_add_epi8(_mm256_add_epi8(h4, h4), _mm256_add_epi8(h4, h4));
    const __m256i h32 = _mm256_add_epi8(h16, h16);
    const __m256i h64 = _mm256_add_epi8(h32, h32);
    const __m256i above255 =
        _mm256_or_si256(_mm256_cmpgt_epi8(hundreds, _mm256_set1_epi8(2)),
                        _mm256_and_si256(_mm256_cmpeq_epi8(hundreds, _mm256_set1_epi8(2)),
                                         _mm256_cmpgt_epi8(below100, _mm256_set1_epi8(55))));
    const std::uint32_t ends = separatorMask & static_cast<std::uint32_t>(_mm256_movemask_epi8(run1));
    if ((static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(run4, above255))) & ends) != 0) {
        return false;
    }
    // 100 x hundreds is wrapped to a byte, which is exact where the sample is at most 255.
    block->samples = _mm256_add_epi8(below100, _mm256_add_epi8(_mm256_add_epi8(h64, h32), h4));
    block->ends = ends;
    return true;
}
#endif
