// The plain bitmap reader's fast path: sixteen bytes of a row's text classified at once, on
// processors that have SSE2. A block of nothing but "0", "1" and separators is taken whole; any
// other block goes to the byte-by-byte loop, its twin, and the two must give the same rows, the
// same answers and the same read sizes; tests hold them to it.
#pragma once

#include <cstdint>

#include "pnm/separator_block.h"
#include "platform/processor_features.h"

#if defined(PROCESSOR_SSE2_CODE)
#include <emmintrin.h>

// Each byte with its bits in the opposite order: a block's mask has its first byte's bit lowest,
// the row its first pixel highest.
struct ReversedBits {
    std::uint8_t of[256];
};

constexpr ReversedBits makeReversedBits()
{
    ReversedBits reversed{};
    for (int byte = 0; byte < 256; ++byte) {
        int bits = 0;
        for (int bit = 0; bit < 8; ++bit) bits |= ((byte >> bit) & 1) << (7 - bit);
        reversed.of[byte] = static_cast<std::uint8_t>(bits);
    }
    return reversed;
}

constexpr ReversedBits reversedBits = makeReversedBits();

// The pixels of a block: `taken` of them (0 to 16) in the low bits of `pixels`, the first
// highest, 1 for white ("0"); `taken` is -1 when the block holds anything but "0", "1" and
// separators, and is left to the byte-by-byte loop.
struct BitmapBlock {
    std::uint32_t pixels;
    std::int32_t taken;
};

// The sixteen bytes at `text`, classified at once. Separators are those of pnmIsSeparator.
// Always inlined into its callers, which are built for SSE2 as it is.
__attribute__((target("sse2"), always_inline)) inline BitmapBlock pnmTakeBitmapBlock(const std::uint8_t* text)
{
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i whites = _mm_cmpeq_epi8(block, _mm_set1_epi8('0'));
    const __m128i digits = _mm_or_si128(whites, _mm_cmpeq_epi8(block, _mm_set1_epi8('1')));
    const __m128i separators = pnmSeparatorBytes(block);
    const auto whiteMask = static_cast<std::uint32_t>(_mm_movemask_epi8(whites));
    const auto digitMask = static_cast<std::uint32_t>(_mm_movemask_epi8(digits));
    if ((digitMask | static_cast<std::uint32_t>(_mm_movemask_epi8(separators))) != 0xFFFF) return {0, -1};
    // Each separator's bit taken out of the whites, from the last one back, so that the places
    // of the ones still to go stay as they were; blocks of pixels hold few separators, if any.
    std::uint32_t whitePixels = whiteMask;
    std::int32_t taken = 16;
    for (std::uint32_t separatorsLeft = ~digitMask & 0xFFFF; separatorsLeft != 0; --taken) {
        const std::uint32_t below = (1u << (31 - __builtin_clz(separatorsLeft))) - 1;
        whitePixels = (whitePixels & below) | ((whitePixels >> 1) & ~below);
        separatorsLeft &= below;
    }
    const std::uint32_t reversed =
        static_cast<std::uint32_t>(reversedBits.of[whitePixels & 0xFF]) << 8 | reversedBits.of[whitePixels >> 8];
    return {reversed >> (16 - taken), taken};
}
#endif

// Whether the plain bitmap reader takes whole blocks where the processor can (true, always, in
// use); tests turn it off to run the byte-by-byte loop alone on the same text.
extern bool pnmTakeBitmapPixelsBlockwise;
