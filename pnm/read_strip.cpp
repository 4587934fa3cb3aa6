// One raster row per call, read strictly forward: every read is bounded by what the row still
// lacks, so the next row's first byte is never consumed.
#include <cstring>

#include "pnm/bitmap_blocks.h"
#include "pnm/clamp_samples.h"
#include "pnm/codec.h"
#include "pnm/complement.h"
#include "pnm/sample_blocks.h"
#include "pnm/sample_blocks_avx2.h"
#include "pnm/sample_end_gather.h"
#include "pnm/sample_reduction.h"
#include "pnm/separators.h"
#include "pnm/short_sample.h"
#include "pnm/variant_table.h"
#include "runtime/context.h"

namespace {

// A comment in a plain raster runs from its "#" up to and including the next line feed; `from`
// is its first byte after the "#". Answers where the bytes after the comment begin, or null when
// the comment goes on past `end`. Always inlined: the reader's loop keeps it in place, however
// many callers the byte-wise twin adds.
__attribute__((always_inline)) inline const std::uint8_t* skipComment(const std::uint8_t* from, const std::uint8_t* end)
{
    const void* lineFeed = std::memchr(from, pnmCommentEnd, static_cast<std::size_t>(end - from));
    return lineFeed == nullptr ? nullptr : static_cast<const std::uint8_t*>(lineFeed) + 1;
}

// The bitmap row in progress: the byte being filled, the bit of its next pixel (0x80 first) and
// its white pixels so far.
struct BitmapRowBits {
    std::uint8_t* byte;
    std::uint32_t bit;
    std::uint32_t bits;
};

// "0" is white and "1" black in the file; the row holds 1 for white, most significant bit first.
// Takes the pixels among the bytes from `next` up to a "#" or `end`, and answers where it
// stopped. A byte of the row is written once its eight pixels are in. Out of line, so that the
// loop has the processor's few registers to itself rather than sharing them with the reads
// around it.
__attribute__((noinline)) const std::uint8_t* takeBitmapPixels(const std::uint8_t* next,
                                                               const std::uint8_t* end,
                                                               BitmapRowBits* state)
{
    std::uint8_t* byte = state->byte;
    std::uint32_t bit = state->bit;
    std::uint32_t bits = state->bits;
    for (; next < end; ++next) {
        const std::uint8_t text = *next;
        if (text != '0' && text != '1') {
            if (text == pnmCommentStart) break;
            continue;
        }
        if (text == '0') bits |= bit;
        bit >>= 1;
        if (bit == 0) {
            *byte++ = static_cast<std::uint8_t>(bits);
            bits = 0;
            bit = 0x80;
        }
    }
    *state = BitmapRowBits{byte, bit, bits};
    return next;
}

#if defined(PROCESSOR_SSE2_CODE)
// Sixteen bytes at a time while sixteen are at hand: a block of nothing but "0", "1" and
// separators is taken at once; any other block, and the bytes short of a whole block at the end,
// go through takeBitmapPixels, which stops at a "#" as ever. The pending pixels stand at the top
// of a word, the first highest, so that a block's sixteen join them with one shift. The stack
// pointer is realigned on entry, since a caller built for 4-byte alignment may call in.
__attribute__((target("sse2"), force_align_arg_pointer)) const std::uint8_t* takeBitmapBlocksSse2(
    const std::uint8_t* next, const std::uint8_t* end, BitmapRowBits* state)
{
    while (end - next >= 16) {
        std::uint8_t* byte = state->byte;
        std::uint32_t pending = state->bits << 24;
        std::uint32_t count = static_cast<std::uint32_t>(7 - __builtin_ctz(state->bit));
        for (; end - next >= 16; next += 16) {
            const BitmapBlock block = pnmTakeBitmapBlock(next);
            if (block.taken < 0) break;
            if (block.taken == 0) continue;
            const auto taken = static_cast<std::uint32_t>(block.taken);
            const std::uint32_t pixels = block.pixels;
            // At most 7 pending and 16 taken: the word holds them all.
            pending |= pixels << (32 - count - taken);
            count += taken;
            for (; count >= 8; count -= 8) {
                *byte++ = static_cast<std::uint8_t>(pending >> 24);
                pending <<= 8;
            }
        }
        *state = BitmapRowBits{byte, 0x80u >> count, pending >> 24};
        if (end - next < 16) break;
        const std::uint8_t* const blockEnd = next + 16;
        next = takeBitmapPixels(next, blockEnd, state);
        if (next != blockEnd) return next;
    }
    return takeBitmapPixels(next, end, state);
}
#endif

// The pixels among the bytes from `next` up to a "#" or `end`, as takeBitmapPixels takes them.
inline const std::uint8_t* takeBitmapText(const std::uint8_t* next, const std::uint8_t* end, BitmapRowBits* state)
{
#if defined(PROCESSOR_SSE2_CODE)
    if (pnmTakeBitmapPixelsBlockwise && processorHasSse2()) return takeBitmapBlocksSse2(next, end, state);
#endif
    return takeBitmapPixels(next, end, state);
}

std::int32_t completePixels(const BitmapRowBits& state, const std::uint8_t* row)
{
    return static_cast<std::int32_t>(state.byte - row) * 8 + (7 - __builtin_ctz(state.bit));
}

// A row is complete at its last digit, which no comment holds, so a comment never runs on into
// the next row's call. Only the bits of the row's own pixels change: the rest of its last byte
// keeps what it held.
std::int32_t readAsciiBitmapRow(std::int32_t handle, std::int32_t width, std::uint8_t* row,
                                std::uint8_t* raw)
{
    BitmapRowBits state{row, 0x80, 0};
    bool inComment = false;
    std::int32_t complete = 0;
    while (complete < width) {
        const std::int32_t got = streamRead(handle, raw, width - complete);
        if (got <= 0) break;
        const std::uint8_t* next = raw;
        const std::uint8_t* const end = raw + got;
        while (next != nullptr && next < end) {
            if (inComment) {
                next = skipComment(next, end);
                inComment = next == nullptr;
            } else {
                next = takeBitmapText(next, end, &state);
                if (next < end) {
                    inComment = true;
                    ++next;
                }
            }
        }
        complete = completePixels(state, row);
    }
    if (state.bit != 0x80) {
        const auto taken = static_cast<std::uint8_t>(~((state.bit << 1) - 1));
        *state.byte = static_cast<std::uint8_t>((*state.byte & ~taken) | state.bits);
    }
    return complete;
}

#if defined(PROCESSOR_SSE2_CODE)
// The number of bits set in each byte value: the processors that the SSE2 paths run on need not
// count them in one instruction.
struct BitCounts {
    std::uint8_t of[256];
};

constexpr BitCounts makeBitCounts()
{
    BitCounts counts{};
    for (int byte = 0; byte < 256; ++byte) {
        counts.of[byte] = static_cast<std::uint8_t>((byte & 1) + counts.of[byte >> 1]);
    }
    return counts;
}

constexpr BitCounts bitCounts = makeBitCounts();

// Samples of a byte, sixteen bytes at a time while sixteen are at hand and more than a block's
// eight samples remain, from `raw[i]`, where no sample is in progress, into `row[*done]` on:
// answers where the byte-by-byte loop goes on, the byte after the last separator that completed
// a sample (or `i`). The blocks follow each other at a fixed stride, so that one need not wait
// for the one before it; every block's samples go to the row in eight stores without a branch,
// the ones past its last sample storing the 0 that the row holds there, so that how many samples
// a block holds (which varies from block to block) is never guessed. It stops before the first
// block that pnmTakeByteSampleBlock declines. The stack pointer is realigned on entry, since a
// caller built for 4-byte alignment may call in.
__attribute__((target("sse2"), force_align_arg_pointer, noinline)) std::int32_t takeByteSampleBlocksSse2(
    const std::uint8_t* raw, std::int32_t i, std::int32_t got, std::uint8_t* row, std::int32_t* done,
    std::int32_t samples)
{
    std::int32_t complete = *done;
    std::int32_t boundary = i;
    DigitLanes previous{_mm_setzero_si128(), _mm_setzero_si128()};
    ByteSampleBlock block;
    for (; got - i >= 16 && samples - complete > 8; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i));
        const DigitLanes current = pnmDigitLanes(bytes);
        if (!pnmTakeByteSampleBlock(previous, current, bytes, &block)) break;
        // Two words of four samples, stored as words: the bytes one by one would be merged by
        // the compiler into a wider load of them that waits for the stores. Six samples are
        // stored whatever the block holds, the seventh and eighth (only short samples leave room
        // for them) when there are more.
        std::uint32_t ends = block.ends;
        std::uint32_t words[2] = {0, 0};
#pragma GCC unroll 6
        for (std::int32_t k = 0; k < 6; ++k) {
            words[k / 4] |= std::uint32_t{block.at[__builtin_ctz(ends | 0x10000u)]} << (8 * (k % 4));
            ends &= ends - 1;
        }
        if (ends != 0) {
            words[1] |= std::uint32_t{block.at[__builtin_ctz(ends)]} << 16;
            ends &= ends - 1;
            words[1] |= std::uint32_t{block.at[__builtin_ctz(ends | 0x10000u)]} << 24;
        }
        std::memcpy(row + complete, words, sizeof words);
        complete += bitCounts.of[block.ends & 0xFF] + bitCounts.of[block.ends >> 8];
        if (block.ends != 0) boundary = i + 32 - __builtin_clz(block.ends);
        previous = current;
    }
    *done = complete;
    return boundary;
}

// takeByteSampleBlocksSse2's twin on processors that have SSSE3: the same blocks, each block's
// samples gathered into the row by a shuffle for each eight bytes (pnmGatherSampleEnds) instead
// of a bit scan a sample. Eight samples to come past the block's start keep its two stores of
// four bytes within the row.
__attribute__((target("ssse3"), force_align_arg_pointer, noinline)) std::int32_t takeByteSampleBlocksSsse3(
    const std::uint8_t* raw, std::int32_t i, std::int32_t got, std::uint8_t* row, std::int32_t* done,
    std::int32_t samples)
{
    std::int32_t complete = *done;
    std::int32_t boundary = i;
    DigitLanes previous{_mm_setzero_si128(), _mm_setzero_si128()};
    ByteSampleBlock block;
    for (; got - i >= 16 && samples - complete > 8; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i));
        const DigitLanes current = pnmDigitLanes(bytes);
        if (!pnmTakeByteSampleBlock(previous, current, bytes, &block)) break;
        complete = pnmGatherSampleEnds(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block.at)), block.ends, row,
                                       complete);
        if (block.ends != 0) boundary = i + 32 - __builtin_clz(block.ends);
        previous = current;
    }
    *done = complete;
    return boundary;
}

#if defined(PROCESSOR_AVX2_CODE)
// The same on processors that have AVX2, thirty-two bytes a block: a block's sixteen samples at
// most (two ends never stand side by side) leave its four stores of four bytes within the row
// while sixteen samples are to come.
__attribute__((target("avx2"), force_align_arg_pointer, noinline)) std::int32_t takeByteSampleBlocksAvx2(
    const std::uint8_t* raw, std::int32_t i, std::int32_t got, std::uint8_t* row, std::int32_t* done,
    std::int32_t samples)
{
    std::int32_t complete = *done;
    std::int32_t boundary = i;
    DigitLanes32 previous{_mm256_setzero_si256(), _mm256_setzero_si256()};
    ByteSampleBlock32 block;
    for (; got - i >= 32 && samples - complete >= 16; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + i));
        const DigitLanes32 current = pnmDigitLanes32(bytes);
        if (!pnmTakeByteSampleBlock32(previous, current, bytes, &block)) break;
        complete = pnmGatherSampleEnds(_mm256_castsi256_si128(block.samples), block.ends, row, complete);
        complete = pnmGatherSampleEnds(_mm256_extracti128_si256(block.samples, 1), block.ends >> 16, row, complete);
        if (block.ends != 0) boundary = i + 32 - __builtin_clz(block.ends);
        previous = current;
    }
    *done = complete;
    return boundary;
}
#endif

// Samples of a byte by the path `blocks` (not None), from `raw[i]`, where no sample is in
// progress: answers where the byte-by-byte loop goes on.
std::int32_t takeByteSampleBlocks(PnmSampleBlockPath blocks, const std::uint8_t* raw, std::int32_t i, std::int32_t got,
                                  std::uint8_t* row, std::int32_t* done, std::int32_t samples)
{
#if defined(PROCESSOR_AVX2_CODE)
    if (blocks == PnmSampleBlockPath::Avx2) return takeByteSampleBlocksAvx2(raw, i, got, row, done, samples);
#endif
    if (blocks == PnmSampleBlockPath::Ssse3) return takeByteSampleBlocksSsse3(raw, i, got, row, done, samples);
    return takeByteSampleBlocksSse2(raw, i, got, row, done, samples);
}

// Samples of more than a byte: whole samples of one to five digits, one by one out of blocks of
// sixteen bytes while sixteen are at hand, from `raw[i]`, where no sample is in progress, into
// `row[*done]` on: answers where the byte-by-byte loop goes on, which is a sample's boundary again, or the byte after the row's last separator
// once `samples` are complete. It stops at the first byte that is neither digit nor separator
// (a comment's "#" among them), at a number of more digits, at one above `largest` (which the
// loop saturates) and at a sample that the bytes at hand do not complete. The stack pointer is
// realigned on entry, since a caller built for 4-byte alignment may call in.
template <typename Samples>
__attribute__((target("sse2"), force_align_arg_pointer, noinline)) std::int32_t takeSampleBlocksSse2(
    const std::uint8_t* raw, std::int32_t i, std::int32_t got, std::uint8_t* row, std::int32_t* done,
    std::int32_t samples, const Samples& store)
{
    std::int32_t complete = *done;
    SampleBlock block;
    while (got - i >= 16) {
        pnmClassifySampleBlock(raw + i, &block);
        std::uint32_t starts = block.starts;
        pnmSpellSampleBlock(raw + i, &block);
        // Starts and ends take turns, a start first: the block begins at a boundary.
        for (std::uint32_t ends = block.ends; ends != 0; ends &= ends - 1, starts &= starts - 1) {
            const std::int32_t start = __builtin_ctz(starts);
            const std::int32_t end = __builtin_ctz(ends);
            const std::int32_t length = end - start;
            if (length > 5) break;
            const std::uint32_t value = pnmSampleBlockValue(block, end, length);
            if (value > Samples::largest) break;
            row[complete] = store(value);
            if (++complete == samples) {
                *done = complete;
                return i + end + 1;
            }
        }
        if (starts != 0) {
            // A sample the block does not complete, or one left to the loop: on from its first
            // digit, in a block of its own unless it stands at this one's start.
            const std::int32_t start = __builtin_ctz(starts);
            if (start == 0) break;
            i += start;
            continue;
        }
        if (block.usable < 16) {
            i += block.usable;
            break;
        }
        i += 16;
    }
    *done = complete;
    return i;
}
#endif

// Decimal samples, each completed by the separator after it and saturated at the largest value
// its kind holds: 255 for samples of a byte, however many digits. A comment counts as one
// separator that ends at its line feed: a sample that it follows is complete only there, so that
// a row never ends inside a comment. Answers the number of complete pixels. Without `wordwise`
// every byte goes through the byte-by-byte loop, the fast path's twin.
template <bool wordwise, typename Samples>
std::int32_t readAsciiSampleRow(std::int32_t handle, const FilterState& state, const PnmVariant& variant,
                                std::uint8_t* row, std::uint8_t* raw, const Samples& store)
{
    const std::int32_t width = state.width;
    const std::int32_t samplesPerPixel = variant.samplesPerPixel;
    const std::int32_t samples = width * samplesPerPixel;
    std::memset(row, 0, static_cast<std::size_t>(state.bytesPerLine));
    // The row's block path, chosen once for it; samples wider than a byte have SSE2's alone.
    PnmSampleBlockPath blocks = pnmByteSampleBlockPath();
    if (Samples::largest != ByteSamples::largest && blocks != PnmSampleBlockPath::None) blocks = PnmSampleBlockPath::Sse2;
    std::int32_t done = 0;       // complete samples
    std::uint32_t current = 0;   // the sample in progress, saturated
    bool afterSeparator = true;
    bool inComment = false;
    bool stop = false;
    while (done < samples && !stop) {
        const std::int32_t completePixels = done / samplesPerPixel;
        const std::int32_t completeSamples = done % samplesPerPixel;
        // Each sample the row still lacks takes at least one more byte (a digit or the separator
        // that completes it), so a read of no more than their number, (width - completePixels) x
        // samplesPerPixel - completeSamples, never reaches the next row. This product is that
        // number at a pixel's start and in the last pixel, and less inside an earlier one: the
        // read sizes the toolkit's hosts have always seen.
        const std::int32_t wanted = (width - completePixels) * (samplesPerPixel - completeSamples);
        const std::int32_t got = streamRead(handle, raw, wanted);
        if (got <= 0) break;
        std::int32_t i = 0;
        if (inComment) {
            // Up to the line feed, which is then taken as the separator it is.
            const std::uint8_t* afterComment = skipComment(raw, raw + got);
            if (afterComment == nullptr) continue;
            i = static_cast<std::int32_t>(afterComment - raw) - 1;
            inComment = false;
        }
        for (; i < got; ++i) {
            if (wordwise && afterSeparator) {
#if defined(PROCESSOR_SSE2_CODE)
                if (blocks != PnmSampleBlockPath::None && got - i >= 16) {
                    if constexpr (Samples::largest == ByteSamples::largest) {
                        i = takeByteSampleBlocks(blocks, raw, i, got, row, &done, samples);
                    } else {
                        i = takeSampleBlocksSse2(raw, i, got, row, &done, samples, store);
                    }
                    if (done == samples) {
                        stop = true;
                        break;
                    }
                }
#endif
                // Whole samples of one to three digits and their separator at once, where four
                // bytes are at hand; anything else goes byte by byte below.
                while (i + 4 <= got) {
                    const std::int32_t taken = takeShortSample(raw + i, &row[done], store);
                    if (taken == 0) break;
                    i += taken;
                    if (++done == samples) break;
                }
                if (done == samples) {
                    stop = true;
                    break;
                }
                if (i >= got) break;
            }
            const std::uint8_t byte = raw[i];
            const PnmTextByte kind = rasterByteClasses.of[byte];
            if (kind == PnmTextByte::Digit) {
                const std::uint32_t value = current * 10 + (byte - '0');
                current = value > Samples::largest ? Samples::largest : value;
                afterSeparator = false;
            } else if (kind == PnmTextByte::Separator) {
                if (!afterSeparator) {
                    row[done] = store(current);
                    current = 0;
                    if (++done == samples) {
                        stop = true;
                        break;
                    }
                }
                afterSeparator = true;
            } else if (kind == PnmTextByte::CommentStart) {
                const std::uint8_t* afterComment = skipComment(raw + i + 1, raw + got);
                if (afterComment == nullptr) {
                    inComment = true;
                    break;
                }
                // On to the line feed, which is then taken as the separator it is.
                i = static_cast<std::int32_t>(afterComment - raw) - 2;
            } else {
                stop = true;
                break;
            }
        }
    }
    // A row that ends unfinished keeps its partial sample, as it stood.
    if (done < samples) row[done] = store(current);
    return done / samplesPerPixel;
}

// The twin alone, for tests: out of line, so that the reader in use is built as if it were not
// there.
template <typename Samples>
__attribute__((noinline, cold)) std::int32_t readAsciiSampleRowBytewise(std::int32_t handle, const FilterState& state,
                                                                        const PnmVariant& variant, std::uint8_t* row,
                                                                        std::uint8_t* raw, const Samples& store)
{
    return readAsciiSampleRow<false>(handle, state, variant, row, raw, store);
}

template <typename Samples>
std::int32_t readAsciiSamples(std::int32_t handle, const FilterState& state, const PnmVariant& variant,
                              std::uint8_t* row, std::uint8_t* raw, const Samples& store)
{
    if (__builtin_expect(!pnmTakeShortSamplesWordwise, 0)) {
        return readAsciiSampleRowBytewise(handle, state, variant, row, raw, store);
    }
    return readAsciiSampleRow<true>(handle, state, variant, row, raw, store);
}

}  // namespace

bool pnmTakeShortSamplesWordwise = true;
bool pnmTakeBitmapPixelsBlockwise = true;
PnmSampleBlockPath pnmWidestSampleBlockPath = PnmSampleBlockPath::Avx2;

PnmSampleBlockPath pnmByteSampleBlockPath()
{
    PnmSampleBlockPath offered = PnmSampleBlockPath::None;
#if defined(PROCESSOR_SSE2_CODE)
    if (processorHasAvx2()) {
        offered = PnmSampleBlockPath::Avx2;
    } else if (processorHasSsse3()) {
        offered = PnmSampleBlockPath::Ssse3;
    } else if (processorHasSse2()) {
        offered = PnmSampleBlockPath::Sse2;
    }
#endif
    return offered < pnmWidestSampleBlockPath ? offered : pnmWidestSampleBlockPath;
}

std::int32_t pnmReadStrip(std::int32_t handle, FilterState* state, void* stripBuffer, void* rowBuffer)
{
    const std::int32_t width = state->width;
    if (width == 0) return Success;
    auto* row = static_cast<std::uint8_t*>(stripBuffer);
    auto* raw = static_cast<std::uint8_t*>(rowBuffer);
    const std::int32_t rowBytes = state->codecRowBytes;
    const PnmVariant* variant = pnmVariantByDigit(state->variant);
    if (variant == nullptr) return ReadFailed;
    const bool wide = pnmHasWideSamples(*variant, state->maxValue);

    std::int32_t complete = 0;
    if (variant->isAscii) {
        if (!variant->hasMaxValue) {
            complete = readAsciiBitmapRow(handle, width, row, raw);
        } else {
            complete = wide ? readAsciiSamples(handle, *state, *variant, row, raw,
                                               WideSamples{pnmSampleReduction(state->maxValue)})
                            : readAsciiSamples(handle, *state, *variant, row, raw, ByteSamples{});
        }
    } else if (!variant->hasMaxValue) {
        if (streamRead(handle, raw, rowBytes) == rowBytes) {
            pnmComplementBytes(row, raw, rowBytes);
            complete = width;
        }
    } else if (wide) {
        // Two-byte samples go through the row buffer, one-byte samples straight to the strip.
        if (streamRead(handle, raw, rowBytes) == rowBytes) {
            pnmReduceWideSamples(row, raw, rowBytes / 2, state->maxValue);
            complete = width;
        }
    } else if (streamRead(handle, row, rowBytes) == rowBytes) {
        complete = width;
    }
    if (complete != width) return ReadFailed;
    // Wide samples were clamped before their reduction.
    if (variant->hasMaxValue && !wide) pnmClampSamples(row, rowBytes, state->maxValue);
    return Success;
}
