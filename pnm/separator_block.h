// The separators among sixteen bytes of a plain raster's text at once, for the block paths of
// the plain readers on processors that have SSE2, and among thirty-two where they have AVX2: the
// same bytes as pnmIsSeparator.
#pragma once

#include "platform/processor_features.h"

#if defined(PROCESSOR_SSE2_CODE)
#include <immintrin.h>

// 0xFF in each byte of `block` that is a separator, 0 elsewhere. Always inlined into its callers,
// which are built for SSE2 as it is.
__attribute__((target("sse2"), always_inline)) inline __m128i pnmSeparatorBytes(__m128i block)
{
    return _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(9)),
                                                  _mm_cmpeq_epi8(block, _mm_set1_epi8(10))),
                                     _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(13)),
                                                  _mm_cmpeq_epi8(block, _mm_set1_epi8(32)))),
                        _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(255))));
}

#if defined(PROCESSOR_AVX2_CODE)
// The same for thirty-two bytes, in the callers built for AVX2.
__attribute__((target("avx2"), always_inline)) inline __m256i pnmSeparatorBytes32(__m256i block)
{
    return _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(9)),
                                                            _mm256_cmpeq_epi8(block, _mm256_set1_epi8(10))),
                                           _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(13)),
                                                           _mm256_cmpeq_epi8(block, _mm256_set1_epi8(32)))),
                           _mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(255))));
}
#endif
#endif
