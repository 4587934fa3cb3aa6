// The plain raster's fast path: a whole sample of one to three digits and the separator after it,
// classified a word at a time. The reader's byte-by-byte loop is its twin, and the two must give
// the same rows, the same answers and the same read sizes; tests hold them to it.
#pragma once

#include <cstdint>
#include <cstring>

#include "pnm/sample_reduction.h"
#include "pnm/separators.h"

// The classes of every byte at hand in one table, for the loop over a row's text.
struct RasterByteClasses {
    PnmTextByte of[256];
};

constexpr RasterByteClasses makeRasterByteClasses()
{
    RasterByteClasses classes{};
    for (int byte = 0; byte < 256; ++byte) {
        classes.of[byte] = pnmTextByteClass(static_cast<std::uint8_t>(byte));
    }
    return classes;
}

constexpr RasterByteClasses rasterByteClasses = makeRasterByteClasses();

// How a complete decimal sample reaches the row. Samples of one byte saturate at 255 and are
// clamped to the maximum once the row is complete; wider ones saturate at 65535 and are clamped
// and reduced to 8 bits as they complete.
struct ByteSamples {
    static constexpr std::uint32_t largest = 255;
    std::uint8_t operator()(std::uint32_t sample) const { return static_cast<std::uint8_t>(sample); }
};

struct WideSamples {
    static constexpr std::uint32_t largest = 65535;
    SampleReduction reduction;
    std::uint8_t operator()(std::uint32_t sample) const { return pnmReduceSample(reduction, sample); }
};

// A sample of one to three digits and the separator after it, at `text` (four bytes readable):
// stores it (saturated) and answers the bytes taken, or 0 when the text is anything else.
// The four bytes are classified at once in a word and the length chosen without branches: with
// samples of every length mixed, a branch on it would be a guess that often fails.
struct ShortSampleWeights {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t third;
};
constexpr ShortSampleWeights shortSampleWeights[4] = {{0, 0, 0}, {1, 0, 0}, {10, 1, 0}, {100, 10, 1}};

template <typename Samples>
inline std::int32_t takeShortSample(const std::uint8_t* text, std::uint8_t* sample, const Samples& store)
{
    std::uint32_t word;
    std::memcpy(&word, text, sizeof word);
    // Digits become 0 to 9; the top bit of a byte then marks every byte that is no digit: 0x76
    // is 0x80 - 10, so of the low seven bits only 10 and more carry into it, and a byte whose
    // own top bit is set is no digit either. No byte's sum carries into the next.
    const std::uint32_t values = word ^ 0x30303030u;
    const std::uint32_t noDigit = (((values & 0x7F7F7F7Fu) + 0x76767676u) | values) & 0x80808080u;
    // Bytes are in memory order from the low end: the first byte that is no digit ends the
    // sample. A fourth digit, or none at the start, is left to the byte-wise reader.
    const std::int32_t length = noDigit == 0 ? 4 : __builtin_ctz(noDigit) / 8;
    if (length == 0 || length == 4 || rasterByteClasses.of[text[length]] != PnmTextByte::Separator) return 0;
    const ShortSampleWeights& weights = shortSampleWeights[length];
    const std::uint32_t value = weights.first * (values & 0xFFu) + weights.second * ((values >> 8) & 0xFFu) +
                                weights.third * ((values >> 16) & 0xFFu);
    *sample = store(value > Samples::largest ? Samples::largest : value);
    return length + 1;
}

// Whether the plain reader takes short samples through takeShortSample (true, always, in use);
// tests turn it off to run the byte-by-byte loop alone on the same text.
extern bool pnmTakeShortSamplesWordwise;
