#include "toolkit/host/host_convert.h"

#include <cstring>
#include <new>
#include <vector>
#include <type_traits>

#include "abi/host_bitmap.h"
#include "platform/processor_features.h"
#include "toolkit/host/gray_level.h"
#include "toolkit/host/gray_row.h"
#include "toolkit/host/host_image.h"

#if defined(PROCESSOR_SSE2_CODE)
#include <emmintrin.h>
#endif

static_assert(std::is_same_v<decltype(&hostBeginConvert), BeginConvertFunction>, "begin signature");
static_assert(std::is_same_v<decltype(&hostConvertStrip), ConvertStripFunction>, "strip signature");
static_assert(std::is_same_v<decltype(&hostEndConvert), EndConvertFunction>, "end signature");

namespace {

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

bool knownDepth(std::int32_t bitsPerPixel)
{
    return bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24;
}

// The palette's three bytes are red, green and blue. An index past colorCount reads the entry the
// record holds anyway: the zeros it was allocated with unless someone set more.
Rgb colorOfSample(const KernelBitmap& record, std::int32_t sourceBits, std::uint8_t sample)
{
    if (record.bitmap.colorCount == 0) {
        const std::uint8_t level = sourceBits == 8 ? sample : sample != 0 ? 255 : 0;
        return Rgb{level, level, level};
    }
    const PaletteEntry& entry = record.palette[sample];
    return Rgb{entry.color[0], entry.color[1], entry.color[2]};
}

inline std::uint8_t grayOf(Rgb color)
{
    return hostGrayLevel(color.r, color.g, color.b);
}

// How the rows of a strip are made. The image's palette and depth may change between strips, so
// a plan holds only while what it was made from is unchanged.
enum class RowMethod {
    copyBytes,     // the target's bytes are the source's (24 to 24, 8 to 8 through grays)
    mapBits,       // 1 to 1: each bit through the two-entry bit table
    bitsToGray,    // 1 to 8
    bitsToColor,   // 1 to 24
    copyOrGray,    // 8 to 8 through a palette that keeps the samples below plan.keptBelow only
    bytesToGray,   // 8 to 8 through a palette that changes the samples
    bytesToColor,  // 8 to 24
    bytesToBits,   // 8 to 1
    colorToGray,   // 24 to 8
    colorToBits,   // 24 to 1
};

struct RowPlan {
    RowMethod method;
    std::int32_t width;     // pixels per row, no more than the strip's stride holds
    std::size_t rowBytes;   // the bytes of a target row that the pixels fill; the rest is zeros
    std::int32_t keptBelow;  // copyOrGray: gray[s] == s for every s below this (1 to 255)
    std::uint8_t gray[256];  // 8-bit target: each sample's gray; 1-bit target: each sample's bit
    Rgb color[256];          // 24-bit target: each sample's colour
};

// What begin set up; its address is the convert context.
struct Conversion {
    std::int32_t bitsPerPixel;
    std::int32_t rowsPerStrip;
    std::int32_t stride;
    std::vector<std::uint8_t> strip;
    // The latest strip's plan and what it was made from: a module may hand over one row per
    // strip, and most strips meet the same image as the one before.
    bool planned = false;
    std::int32_t plannedBits = 0;
    std::int32_t plannedWidth = 0;
    std::int32_t plannedColorCount = 0;
    PaletteEntry plannedPalette[256] = {};
    RowPlan plan = {};
};

// The 1-bit target sets a bit from gray 128 on.
inline std::uint8_t bitOf(std::uint8_t gray)
{
    return gray >= 128 ? 1 : 0;
}

std::int64_t targetRowBytes(std::int64_t width, std::int32_t targetBits)
{
    return targetBits == 1 ? (width + 7) / 8 : width * (targetBits / 8);
}

// Any depth other than 8 and 24 reads as 1 bit, as the conversion always has.
void planStrip(const HostImage& image, std::int32_t targetBits, std::size_t stride, RowPlan* plan)
{
    const KernelBitmap& record = image.record;
    std::int64_t width = record.bitmap.width < 0 ? 0 : record.bitmap.width;
    // A row never spills into the next one, whatever the width became after begin.
    if (targetRowBytes(width, targetBits) > static_cast<std::int64_t>(stride)) {
        width = static_cast<std::int64_t>(stride) * 8 / targetBits;
    }
    plan->width = static_cast<std::int32_t>(width);
    plan->rowBytes = static_cast<std::size_t>(targetRowBytes(width, targetBits));

    const std::int32_t sourceBits = image.bitsPerPixel == 24 || image.bitsPerPixel == 8 ? image.bitsPerPixel : 1;
    if (sourceBits == 24) {
        plan->method = targetBits == 24 ? RowMethod::copyBytes
                       : targetBits == 8 ? RowMethod::colorToGray
                                         : RowMethod::colorToBits;
        return;
    }
    const std::int32_t samples = sourceBits == 8 ? 256 : 2;
    for (std::int32_t s = 0; s < samples; ++s) {
        const Rgb color = colorOfSample(record, sourceBits, static_cast<std::uint8_t>(s));
        const std::uint8_t gray = grayOf(color);
        plan->color[s] = color;
        plan->gray[s] = targetBits == 1 ? bitOf(gray) : gray;
    }
    if (sourceBits == 1) {
        plan->method = targetBits == 1 ? RowMethod::mapBits
                       : targetBits == 8 ? RowMethod::bitsToGray
                                         : RowMethod::bitsToColor;
        return;
    }
    if (targetBits == 24) {
        plan->method = RowMethod::bytesToColor;
    } else if (targetBits == 1) {
        plan->method = RowMethod::bytesToBits;
    } else {
        // A graymap loaded with a maximum below 255 keeps its first entries and zeros the rest:
        // its rows, whose samples stay below the kept ones, are copied as they are.
        std::int32_t kept = 0;
        while (kept < 256 && plan->gray[kept] == kept) ++kept;
        plan->keptBelow = kept;
        plan->method = kept == 256 ? RowMethod::copyBytes
                       : kept > 0  ? RowMethod::copyOrGray
                                   : RowMethod::bytesToGray;
    }
}

#if defined(PROCESSOR_SSE2_CODE)
// The largest of count bytes through the unsigned byte maximum: sixty-four at a time, then
// sixteen, then one. The stack pointer is realigned on entry, since a caller built for 4-byte
// alignment may call in.
__attribute__((target("sse2"), force_align_arg_pointer)) std::uint8_t largestSse2(const std::uint8_t* row,
                                                                                  std::size_t count)
{
    const auto* at = reinterpret_cast<const __m128i*>(row);
    __m128i largest = _mm_setzero_si128();
    __m128i other = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m128i* block = at + i / 16;
        largest = _mm_max_epu8(largest, _mm_max_epu8(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)));
        other = _mm_max_epu8(other, _mm_max_epu8(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
    }
    largest = _mm_max_epu8(largest, other);
    for (; i + 16 <= count; i += 16) largest = _mm_max_epu8(largest, _mm_loadu_si128(at + i / 16));
    largest = _mm_max_epu8(largest, _mm_srli_si128(largest, 8));
    largest = _mm_max_epu8(largest, _mm_srli_si128(largest, 4));
    largest = _mm_max_epu8(largest, _mm_srli_si128(largest, 2));
    largest = _mm_max_epu8(largest, _mm_srli_si128(largest, 1));
    auto result = static_cast<std::uint8_t>(_mm_cvtsi128_si32(largest) & 0xFF);
    for (; i < count; ++i) result = row[i] > result ? row[i] : result;
    return result;
}
#endif

// Whether every one of count bytes is below limit (1 to 255).
bool allBelow(const std::uint8_t* row, std::size_t count, std::int32_t limit)
{
#if defined(PROCESSOR_SSE2_CODE)
    if (processorHasSse2()) return largestSse2(row, count) < limit;
#endif
    for (std::size_t i = 0; i < count; ++i) {
        if (row[i] >= limit) return false;
    }
    return true;
}

// Packs one bit per pixel, the first pixel in the top bit; bits past the width are zeros.
template <typename BitOf>
void packBits(std::int32_t width, std::uint8_t* out, BitOf bitOfPixel)
{
    std::int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint32_t byte = 0;
        for (std::int32_t k = 0; k < 8; ++k) byte = (byte << 1) | bitOfPixel(x + k);
        *out++ = static_cast<std::uint8_t>(byte);
    }
    if (x < width) {
        std::uint32_t byte = 0;
        const std::int32_t left = width - x;
        for (std::int32_t k = 0; k < left; ++k) byte = (byte << 1) | bitOfPixel(x + k);
        *out = static_cast<std::uint8_t>(byte << (8 - left));
    }
}

// The sample of pixel x of a 1-bit row.
inline std::uint8_t bitAt(const std::uint8_t* row, std::int32_t x)
{
    return static_cast<std::uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
}

// Fills plan.rowBytes bytes of `out`; the caller zeroes the rest of the stride.
void convertRow(const RowPlan& plan, const std::uint8_t* row, std::uint8_t* out)
{
    const std::int32_t width = plan.width;
    switch (plan.method) {
    case RowMethod::copyBytes:
        if (plan.rowBytes > 0) std::memcpy(out, row, plan.rowBytes);
        return;
    case RowMethod::mapBits: {
        // Each output bit is the table's bit for its source bit: set where the source is set
        // when entry 1 is white, where it is clear when entry 0 is.
        const std::uint32_t whenSet = plan.gray[1] != 0 ? 0xFFFFFFFFu : 0u;
        const std::uint32_t whenClear = plan.gray[0] != 0 ? 0xFFFFFFFFu : 0u;
        const std::size_t bytes = plan.rowBytes;
        if (whenSet != 0 && whenClear == 0) {
            // Entry 0 black and entry 1 white, as a decoded bitmap has them: the bits stay.
            std::memcpy(out, row, bytes);
        } else {
            // Four bytes at a time: a bitmap row is long and this is the whole of its conversion.
            std::size_t i = 0;
            for (; i + 4 <= bytes; i += 4) {
                std::uint32_t in;
                std::memcpy(&in, row + i, sizeof in);
                in = (in & whenSet) | (~in & whenClear);
                std::memcpy(out + i, &in, sizeof in);
            }
            for (; i < bytes; ++i) {
                const std::uint8_t in = row[i];
                out[i] = static_cast<std::uint8_t>((in & whenSet) | (~in & whenClear));
            }
        }
        if ((width & 7) != 0) out[bytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> (width & 7));
        return;
    }
    case RowMethod::bitsToGray: {
        const std::uint8_t levels[2] = {plan.gray[0], plan.gray[1]};
        for (std::int32_t x = 0; x < width; ++x) out[x] = levels[bitAt(row, x)];
        return;
    }
    case RowMethod::bitsToColor: {
        const Rgb colors[2] = {plan.color[0], plan.color[1]};
        for (std::int32_t x = 0; x < width; ++x) {
            const Rgb c = colors[bitAt(row, x)];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out += 3;
        }
        return;
    }
    case RowMethod::copyOrGray:
        if (allBelow(row, plan.rowBytes, plan.keptBelow)) {
            if (plan.rowBytes > 0) std::memcpy(out, row, plan.rowBytes);
            return;
        }
        [[fallthrough]];
    case RowMethod::bytesToGray:
        for (std::int32_t x = 0; x < width; ++x) out[x] = plan.gray[row[x]];
        return;
    case RowMethod::bytesToColor:
        for (std::int32_t x = 0; x < width; ++x) {
            const Rgb c = plan.color[row[x]];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out += 3;
        }
        return;
    case RowMethod::bytesToBits:
        packBits(width, out, [&](std::int32_t x) -> std::uint32_t { return plan.gray[row[x]]; });
        return;
    case RowMethod::colorToGray:
        grayLevels(row, static_cast<std::size_t>(width), out);
        return;
    case RowMethod::colorToBits: {
        // The grays of a piece of the row at a time, a whole number of target bytes each.
        constexpr std::int32_t piece = 256;
        std::uint8_t grays[piece];
        for (std::int32_t x = 0; x < width; x += piece) {
            const std::int32_t count = width - x < piece ? width - x : piece;
            grayLevels(row + static_cast<std::size_t>(x) * 3, static_cast<std::size_t>(count), grays);
            packBits(count, out + x / 8, [&](std::int32_t k) -> std::uint32_t { return bitOf(grays[k]); });
        }
        return;
    }
    }
}

// The plan for a strip of `image`, made again only when the depth, width or palette changed.
const RowPlan& currentPlan(Conversion& conversion, const HostImage& image, std::size_t stride)
{
    const HostBitmap& bitmap = image.record.bitmap;
    // Only an 8-bit or 1-bit image with a palette reads it, and a 1-bit one only its first two.
    const bool usesPalette = image.bitsPerPixel != 24 && bitmap.colorCount != 0;
    const std::size_t entries = image.bitsPerPixel == 8 ? 256 : 2;
    const bool same = conversion.planned && conversion.plannedBits == image.bitsPerPixel &&
                      conversion.plannedWidth == bitmap.width &&
                      (conversion.plannedColorCount == 0) == (bitmap.colorCount == 0) &&
                      (!usesPalette || std::memcmp(conversion.plannedPalette, image.record.palette,
                                                   entries * sizeof(PaletteEntry)) == 0);
    if (!same) {
        planStrip(image, conversion.bitsPerPixel, stride, &conversion.plan);
        conversion.planned = true;
        conversion.plannedBits = image.bitsPerPixel;
        conversion.plannedWidth = bitmap.width;
        conversion.plannedColorCount = bitmap.colorCount;
        if (usesPalette) {
            std::memcpy(conversion.plannedPalette, image.record.palette, entries * sizeof(PaletteEntry));
        }
    }
    return conversion.plan;
}

std::int32_t begin(std::uintptr_t* convertContext, std::int32_t bitsPerPixel, void** stripBuffer,
                   std::int32_t rowsPerStrip, const HostImage* image)
{
    if (image == nullptr || !knownDepth(image->bitsPerPixel) || !knownDepth(bitsPerPixel)) {
        return Failure;
    }
    if (convertContext == nullptr || stripBuffer == nullptr || rowsPerStrip < 1) return Failure;
    const std::int64_t stride = hostRowStride(image->record.bitmap.width, bitsPerPixel);
    const std::int64_t size = stride * rowsPerStrip;
    if (size > largestHostSize) return Failure;

    auto* conversion = new (std::nothrow) Conversion{bitsPerPixel, rowsPerStrip,
                                                     static_cast<std::int32_t>(stride), {}};
    if (conversion == nullptr) return Failure;
    try {
        // A row of width 0 still gets a byte, so that the strip buffer is never null.
        conversion->strip.assign(size > 0 ? static_cast<std::size_t>(size) : 1, 0);
    } catch (const std::bad_alloc&) {
        delete conversion;
        return Failure;
    }
    *convertContext = reinterpret_cast<std::uintptr_t>(conversion);
    *stripBuffer = conversion->strip.data();
    return Success;
}

const std::uint8_t* imageRowAt(std::uintptr_t user, std::int32_t storedRow)
{
    const auto* image = reinterpret_cast<const HostImage*>(user);
    // An image of width 0 holds no bytes, and its rows read none.
    static const std::uint8_t noBytes = 0;
    if (image->pixels.empty()) return &noBytes;
    return image->pixels.data() + static_cast<std::size_t>(storedRow) * image->bytesPerLine;
}

std::int32_t convert(std::uintptr_t convertContext, void* stripBuffer, std::int32_t firstStoredRow,
                     std::int32_t rowsPerStrip, const HostImage* format, const RowSource& source)
{
    auto* conversion = reinterpret_cast<Conversion*>(convertContext);
    if (conversion == nullptr || format == nullptr) return Failure;
    if (stripBuffer != conversion->strip.data()) return Failure;
    if (rowsPerStrip < 0 || rowsPerStrip > conversion->rowsPerStrip) return Failure;

    if (source.convertedTo != 0 && source.convertedTo != conversion->bitsPerPixel) return Failure;
    auto* out = static_cast<std::uint8_t*>(stripBuffer);
    const std::size_t stride = static_cast<std::size_t>(conversion->stride);
    const RowPlan& plan = currentPlan(*conversion, *format, stride);
    const std::int32_t height = format->record.bitmap.height;
    for (std::int32_t i = 0; i < rowsPerStrip; ++i) {
        std::uint8_t* target = out + stride * static_cast<std::size_t>(i);
        const std::int64_t stored = static_cast<std::int64_t>(firstStoredRow) + i;
        if (stored < 0 || stored >= height) {
            std::memset(target, 0, stride);
            continue;
        }
        const std::uint8_t* row = source.rowAt(source.user, static_cast<std::int32_t>(stored));
        if (row == nullptr) return Failure;
        if (source.convertedTo != 0) {
            // Converted by this plan's own rules, before the save asked: only the bytes move.
            std::memcpy(target, row, plan.rowBytes);
        } else {
            convertRow(plan, row, target);
        }
        std::memset(target + plan.rowBytes, 0, stride - plan.rowBytes);
    }
    return Success;
}

}  // namespace

std::int32_t hostBeginConvert(HostBitmap*, std::uintptr_t* convertContext, std::int32_t bitsPerPixel,
                              std::uint32_t*, void** stripBuffer, std::int32_t rowsPerStrip,
                              std::uintptr_t convertParam1, std::uintptr_t, std::uintptr_t* extraData)
{
    const std::int32_t answer = begin(convertContext, bitsPerPixel, stripBuffer, rowsPerStrip,
                                      reinterpret_cast<const HostImage*>(convertParam1));
    if (answer == Success && extraData != nullptr) *extraData = hostConvertExtraData;
    return answer;
}

std::int32_t hostConvertStrip(HostBitmap*, std::uintptr_t convertContext, void* stripBuffer,
                              std::int32_t firstStoredRow, std::int32_t rowsPerStrip, std::uint32_t,
                              std::uintptr_t convertParam1, std::uintptr_t, std::uintptr_t)
{
    const auto* image = reinterpret_cast<const HostImage*>(convertParam1);
    return convert(convertContext, stripBuffer, firstStoredRow, rowsPerStrip, image,
                   RowSource{imageRowAt, convertParam1});
}

void hostConvertRow(const HostImage& format, std::int32_t bitsPerPixel, const std::uint8_t* row, std::uint8_t* out)
{
    const std::size_t stride = static_cast<std::size_t>(hostRowStride(format.record.bitmap.width, bitsPerPixel));
    RowPlan plan;
    planStrip(format, bitsPerPixel, stride, &plan);
    convertRow(plan, row, out);
    std::memset(out + plan.rowBytes, 0, stride - plan.rowBytes);
}

std::int32_t hostConvertStripFrom(std::uintptr_t convertContext, void* stripBuffer,
                                  std::int32_t firstStoredRow, std::int32_t rowsPerStrip,
                                  const HostImage& format, const RowSource& source)
{
    return convert(convertContext, stripBuffer, firstStoredRow, rowsPerStrip, &format, source);
}

std::int32_t hostEndConvert(HostBitmap*, std::uintptr_t* convertContext, std::uint32_t*,
                            void** stripBuffer, std::uintptr_t*)
{
    if (convertContext != nullptr) {
        delete reinterpret_cast<Conversion*>(*convertContext);
        *convertContext = 0;
    }
    if (stripBuffer != nullptr) *stripBuffer = nullptr;
    return Success;
}
