// The plain graymap and pixmap reader's block paths, on processors that have SSE2: sixteen bytes
// of a row's text classified at once. Samples of a byte are taken a whole block at a time
// (pnmTakeByteSampleBlock), wider ones one by one out of a classified block (SampleBlock), of one
// to five digits. Anything else (a comment, any byte that is neither a digit nor a separator, a
// longer number, a sample the reader would saturate, the end of the bytes at hand) is left to
// the byte-by-byte loop at exactly its byte. The paths and the loop must give the same rows, the
// same answers and the same read sizes; tests hold them to it.
#pragma once

#include <cstdint>

#include "pnm/separator_block.h"
#include "platform/processor_features.h"

#if defined(PROCESSOR_SSE2_CODE)
#include <emmintrin.h>

// A block's digits: 0xFF in each byte that is a digit, and each digit's value (0 in the other
// bytes).
struct DigitLanes {
    __m128i digits;
    __m128i values;
};

__attribute__((target("sse2"), always_inline)) inline DigitLanes pnmDigitLanes(__m128i bytes)
{
    // Signed comparisons: a byte with its top bit set is below '0' and so no digit.
    const __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                         _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
    return {digits, _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), digits)};
}

// What a block of sixteen bytes holds, read at a sample's boundary (the byte before it, if any, is
// no digit). Bit j of a mask stands for byte j; both masks stop short of `usable`. The masks come
// from pnmClassifySampleBlock, endingAt from pnmSpellSampleBlock, which the reader calls only for
// blocks whose samples it takes one by one.
struct SampleBlock {
    std::uint32_t starts;   // the first digit of each run of digits
    std::uint32_t ends;     // each separator right after a digit: where a sample is complete
    std::int32_t usable;    // the bytes before the first that is neither digit nor separator
    // endingAt[k][j]: the number that the k + 1 bytes up to byte j spell as digits, meaningful
    // only where they are digits; endingAt[0] is each byte's own digit.
    std::uint16_t endingAt[4][16];
};

// The masks of the sixteen bytes at `text`, classified at once. Always inlined into its callers,
// which are built for SSE2 as it is.
__attribute__((target("sse2"), always_inline)) inline void pnmClassifySampleBlock(const std::uint8_t* text,
                                                                                 SampleBlock* block)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const auto digitMask = static_cast<std::uint32_t>(_mm_movemask_epi8(pnmDigitLanes(bytes).digits));
    const auto separatorMask = static_cast<std::uint32_t>(_mm_movemask_epi8(pnmSeparatorBytes(bytes)));
    const std::int32_t usable = __builtin_ctz(~(digitMask | separatorMask));  // bit 16 is always clear
    const std::uint32_t before = (1u << usable) - 1;
    block->starts = digitMask & ~(digitMask << 1) & before;
    block->ends = separatorMask & (digitMask << 1) & before;
    block->usable = usable;
}

// One step of pnmSpellSampleBlock: `weight` times the digit `back` bytes before each byte, added
// to the 16-bit lanes `low` (bytes 0 to 7) and `high` (8 to 15), which then go to `ending`.
template <int back>
__attribute__((target("sse2"), always_inline)) inline void pnmAddDigitsBack(__m128i values, std::int16_t weight,
                                                                           __m128i* low, __m128i* high,
                                                                           std::uint16_t* ending)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i shifted = _mm_slli_si128(values, back);
    const __m128i weights = _mm_set1_epi16(weight);
    *low = _mm_add_epi16(*low, _mm_mullo_epi16(_mm_unpacklo_epi8(shifted, zero), weights));
    *high = _mm_add_epi16(*high, _mm_mullo_epi16(_mm_unpackhi_epi8(shifted, zero), weights));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ending), *low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ending + 8), *high);
}

// The block's endingAt, for the samples that pnmClassifySampleBlock found in it.
__attribute__((target("sse2"), always_inline)) inline void pnmSpellSampleBlock(const std::uint8_t* text,
                                                                              SampleBlock* block)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    // Each weight times the digit k bytes back, one 16-bit lane a byte: at most 9999, so no lane
    // overflows where the bytes are digits (elsewhere the lanes hold what they will).
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    __m128i low = _mm_setzero_si128();
    __m128i high = _mm_setzero_si128();
    pnmAddDigitsBack<0>(values, 1, &low, &high, block->endingAt[0]);
    pnmAddDigitsBack<1>(values, 10, &low, &high, block->endingAt[1]);
    pnmAddDigitsBack<2>(values, 100, &low, &high, block->endingAt[2]);
    pnmAddDigitsBack<3>(values, 1000, &low, &high, block->endingAt[3]);
}

// Each byte's lane `back` bytes earlier in the text, the previous block's last ones first.
template <int back>
__attribute__((target("sse2"), always_inline)) inline __m128i pnmLanesBack(__m128i previous, __m128i current)
{
    return _mm_or_si128(_mm_slli_si128(current, back), _mm_srli_si128(previous, 16 - back));
}

// The samples of a byte that end in a block of text taken at a fixed stride, each block after
// the one before it, so that no block waits for the one before it to be read: a sample's digits
// may stand in the previous block. at[j] is the sample that the separator at byte j completes,
// where `ends` marks one, and at[16] is 0.
struct ByteSampleBlock {
    std::uint8_t at[32];
    std::uint32_t ends;
};

// The block `current` after `previous` (no digits when the text starts here), whose bytes are
// `bytes`, as samples of a byte. Answers false, leaving the block to the careful paths, when it
// holds a byte that is neither digit nor separator or completes a sample of four digits or more
// or above 255 (which the byte-wise loop saturates). In byte lanes throughout: a sample of up to
// three digits is at most 999, and it fits a byte exactly where it is at most 255, which the
// hundreds digit and the two below it tell.
__attribute__((target("sse2"), always_inline)) inline bool pnmTakeByteSampleBlock(const DigitLanes& previous,
                                                                                  const DigitLanes& current,
                                                                                  __m128i bytes,
                                                                                  ByteSampleBlock* block)
{
    const auto digitMask = static_cast<std::uint32_t>(_mm_movemask_epi8(current.digits));
    const auto separatorMask = static_cast<std::uint32_t>(_mm_movemask_epi8(pnmSeparatorBytes(bytes)));
    if ((digitMask | separatorMask) != 0xFFFF) return false;
    // runK: the K bytes before each byte are all digits.
    const __m128i run1 = pnmLanesBack<1>(previous.digits, current.digits);
    const __m128i run2 = _mm_and_si128(run1, pnmLanesBack<2>(previous.digits, current.digits));
    const __m128i run3 = _mm_and_si128(run2, pnmLanesBack<3>(previous.digits, current.digits));
    const __m128i run4 = _mm_and_si128(run3, pnmLanesBack<4>(previous.digits, current.digits));
    // The digits one, two and three bytes back, each only where the run reaches it.
    const __m128i ones = pnmLanesBack<1>(previous.values, current.values);
    const __m128i tens = _mm_and_si128(pnmLanesBack<2>(previous.values, current.values), run2);
    const __m128i hundreds = _mm_and_si128(pnmLanesBack<3>(previous.values, current.values), run3);
    const __m128i twice = _mm_add_epi8(tens, tens);
    const __m128i eight = _mm_add_epi8(_mm_add_epi8(twice, twice), _mm_add_epi8(twice, twice));
    const __m128i below100 = _mm_add_epi8(ones, _mm_add_epi8(eight, twice));  // at most 99
    const __m128i h4 = _mm_add_epi8(_mm_add_epi8(hundreds, hundreds), _mm_add_epi8(hundreds, hundreds));
    const __m128i h16 = _mm_add_epi8(_mm_add_epi8(h4, h4), _mm_add_epi8(h4, h4));
    const __m128i h32 = _mm_add_epi8(h16, h16);
    const __m128i h64 = _mm_add_epi8(h32, h32);
    const __m128i above255 = _mm_or_si128(
        _mm_cmpgt_epi8(hundreds, _mm_set1_epi8(2)),
        _mm_and_si128(_mm_cmpeq_epi8(hundreds, _mm_set1_epi8(2)), _mm_cmpgt_epi8(below100, _mm_set1_epi8(55))));
    const std::uint32_t ends = separatorMask & static_cast<std::uint32_t>(_mm_movemask_epi8(run1));
    if ((static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(run4, above255))) & ends) != 0) return false;
    // 100 x hundreds is wrapped to a byte, which is exact where the sample is at most 255.
    const __m128i sample = _mm_add_epi8(below100, _mm_add_epi8(_mm_add_epi8(h64, h32), h4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block->at), sample);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block->at + 16), _mm_setzero_si128());
    block->ends = ends;
    return true;
}

// The value of the sample of `length` digits (1 to 5) that ends before the separator at `end`.
inline std::uint32_t pnmSampleBlockValue(const SampleBlock& block, std::int32_t end, std::int32_t length)
{
    if (length <= 4) return block.endingAt[length - 1][end - 1];
    return 10000u * block.endingAt[0][end - 5] + block.endingAt[3][end - 1];
}
#endif

// The block paths of the plain graymap and pixmap reader, narrowest first. Samples of a byte go
// through the widest that both the processor and pnmWidestSampleBlockPath allow: SSE2's of sixteen
// bytes, SSSE3's of sixteen gathered by a shuffle (sample_end_gather.h), AVX2's of thirty-two
// (sample_blocks_avx2.h); wider samples through SSE2's wherever any is allowed.
enum class PnmSampleBlockPath : std::uint8_t { None, Sse2, Ssse3, Avx2 };

// The widest block path that the reader may take (Avx2, always, in use); tests narrow it to run
// each path, or none, on the same text.
extern PnmSampleBlockPath pnmWidestSampleBlockPath;

// The path that samples of a byte take now.
PnmSampleBlockPath pnmByteSampleBlockPath();
