#include "toolkit/host/host_convert.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "toolkit/host/host_image.h"

static_assert(std::is_same_v<decltype(&hostBeginConvert), BeginConvertFunction>, "begin signature");
static_assert(std::is_same_v<decltype(&hostConvertStrip), ConvertStripFunction>, "strip signature");
static_assert(std::is_same_v<decltype(&hostEndConvert), EndConvertFunction>, "end signature");

namespace {

// What begin set up; its address is the convert context.
struct Conversion {
    std::int32_t bitsPerPixel;
    std::int32_t rowsPerStrip;
    std::int32_t stride;
    std::vector<std::uint8_t> strip;
    ConversionLog* log;  // end is not given convertParam2
};

// End learns no convertParam2: after a failed begin, the save running on this thread names the log.
thread_local ConversionLog* saveLog = nullptr;

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

bool knownDepth(std::int32_t bitsPerPixel)
{
    return bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24;
}

std::int64_t strideOf(std::int64_t width, std::int32_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

ConversionLog* logOf(std::uintptr_t convertParam2)
{
    return reinterpret_cast<ConversionLog*>(convertParam2);
}

// The log is a test's instrument: a log that cannot grow must not turn into an exception
// unwinding through the module.
void keep(ConversionLog* log, const ConvertCallRecord& record)
{
    if (log == nullptr) return;
    try {
        log->calls.push_back(record);
    } catch (const std::bad_alloc&) {
    }
}

// The palette's three bytes are red, green and blue. An index past colorCount reads the entry the
// record holds anyway: the zeros it was allocated with unless someone set more.
Rgb colorOf(const HostImage& image, const std::uint8_t* row, std::int32_t x)
{
    const KernelBitmap& record = image.record;
    std::uint8_t sample = 0;
    if (image.bitsPerPixel == 24) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
        return Rgb{p[0], p[1], p[2]};
    }
    if (image.bitsPerPixel == 8) {
        sample = row[x];
        if (record.bitmap.colorCount == 0) return Rgb{sample, sample, sample};
    } else {
        sample = static_cast<std::uint8_t>((row[x / 8] >> (7 - x % 8)) & 1);
        if (record.bitmap.colorCount == 0) {
            const std::uint8_t level = sample != 0 ? 255 : 0;
            return Rgb{level, level, level};
        }
    }
    const PaletteEntry& entry = record.palette[sample];
    return Rgb{entry.color[0], entry.color[1], entry.color[2]};
}

// Exact for a gray colour, since the weights add up to 1000.
std::uint8_t grayOf(Rgb color)
{
    return static_cast<std::uint8_t>((299 * color.r + 587 * color.g + 114 * color.b + 500) / 1000);
}

// `out` is a zeroed row of the target's stride.
void convertRow(const HostImage& image, const std::uint8_t* row, std::int32_t targetBits,
                std::uint8_t* out)
{
    const std::int32_t width = image.record.bitmap.width;
    for (std::int32_t x = 0; x < width; ++x) {
        const Rgb color = colorOf(image, row, x);
        if (targetBits == 24) {
            std::uint8_t* p = out + static_cast<std::size_t>(x) * 3;
            p[0] = color.r;
            p[1] = color.g;
            p[2] = color.b;
        } else if (targetBits == 8) {
            out[x] = grayOf(color);
        } else if (grayOf(color) >= 128) {
            out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | (0x80 >> (x % 8)));
        }
    }
}

std::int32_t begin(std::uintptr_t* convertContext, std::int32_t bitsPerPixel,
                   std::uint32_t* convertFlags, void** stripBuffer, std::int32_t rowsPerStrip,
                   const HostImage* image, ConversionLog* log, std::int32_t* stripBytes)
{
    if (log != nullptr && log->beginAnswer != Success) return log->beginAnswer;
    if (image == nullptr || !knownDepth(image->bitsPerPixel) || !knownDepth(bitsPerPixel)) {
        return Failure;
    }
    if (convertContext == nullptr || stripBuffer == nullptr || rowsPerStrip < 1) return Failure;
    const std::int64_t stride = strideOf(image->record.bitmap.width, bitsPerPixel);
    const std::int64_t size = stride * rowsPerStrip;
    if (size > 0x7FFFFFFF) return Failure;

    auto* conversion = new (std::nothrow) Conversion{bitsPerPixel, rowsPerStrip,
                                                     static_cast<std::int32_t>(stride), {}, log};
    if (conversion == nullptr) return Failure;
    try {
        // A row of width 0 still gets a byte, so that the strip buffer is never null.
        conversion->strip.assign(size > 0 ? static_cast<std::size_t>(size) : 1, 0);
    } catch (const std::bad_alloc&) {
        delete conversion;
        return Failure;
    }
    *stripBytes = static_cast<std::int32_t>(size);
    *convertContext = reinterpret_cast<std::uintptr_t>(conversion);
    *stripBuffer = conversion->strip.data();
    if (convertFlags != nullptr && log != nullptr) *convertFlags |= log->flagsToSet;
    return Success;
}

std::int32_t convert(std::uintptr_t convertContext, void* stripBuffer, std::int32_t firstStoredRow,
                     std::int32_t rowsPerStrip, const HostImage* image)
{
    auto* conversion = reinterpret_cast<Conversion*>(convertContext);
    if (conversion == nullptr || image == nullptr) return Failure;
    if (stripBuffer != conversion->strip.data()) return Failure;
    if (rowsPerStrip < 0 || rowsPerStrip > conversion->rowsPerStrip) return Failure;

    auto* out = static_cast<std::uint8_t*>(stripBuffer);
    const std::size_t stride = static_cast<std::size_t>(conversion->stride);
    std::memset(out, 0, stride * static_cast<std::size_t>(rowsPerStrip));
    const std::int32_t height = image->record.bitmap.height;
    for (std::int32_t i = 0; i < rowsPerStrip; ++i) {
        const std::int64_t stored = static_cast<std::int64_t>(firstStoredRow) + i;
        if (stored < 0 || stored >= height) continue;
        const std::uint8_t* row =
            image->pixels.data() + static_cast<std::size_t>(stored) * image->bytesPerLine;
        convertRow(*image, row, conversion->bitsPerPixel, out + stride * i);
    }
    return Success;
}

template <typename T>
T valueAt(const T* pointer)
{
    return pointer != nullptr ? *pointer : T{};
}

}  // namespace

std::int32_t hostBeginConvert(HostBitmap* bitmap, std::uintptr_t* convertContext,
                              std::int32_t bitsPerPixel, std::uint32_t* convertFlags,
                              void** stripBuffer, std::int32_t rowsPerStrip,
                              std::uintptr_t convertParam1, std::uintptr_t convertParam2,
                              std::uintptr_t* extraData)
{
    ConversionLog* log = logOf(convertParam2);
    ConvertCallRecord record{ConvertCall::Begin, 0, bitmap, bitsPerPixel, rowsPerStrip, 0,
                             valueAt(convertFlags), valueAt(convertContext), valueAt(stripBuffer),
                             valueAt(extraData), 0, 0, nullptr, 0, 0};
    record.answer = begin(convertContext, bitsPerPixel, convertFlags, stripBuffer, rowsPerStrip,
                          reinterpret_cast<const HostImage*>(convertParam1), log, &record.stripBytes);
    if (record.answer == Success && extraData != nullptr) *extraData = hostConvertExtraData;
    record.convertFlagsAfter = valueAt(convertFlags);
    record.convertContextAfter = valueAt(convertContext);
    record.stripBufferAfter = valueAt(stripBuffer);
    record.extraDataAfter = valueAt(extraData);
    keep(log, record);
    return record.answer;
}

std::int32_t hostConvertStrip(HostBitmap* bitmap, std::uintptr_t convertContext, void* stripBuffer,
                              std::int32_t firstStoredRow, std::int32_t rowsPerStrip,
                              std::uint32_t convertFlags, std::uintptr_t convertParam1,
                              std::uintptr_t convertParam2, std::uintptr_t extraData)
{
    ConversionLog* log = logOf(convertParam2);
    std::int32_t answer = convert(convertContext, stripBuffer, firstStoredRow, rowsPerStrip,
                                  reinterpret_cast<const HostImage*>(convertParam1));
    if (log != nullptr && answer == Success && log->answerAtStrip != 0) {
        std::int32_t strips = 1;
        for (const ConvertCallRecord& call : log->calls) {
            if (call.call == ConvertCall::Strip) ++strips;
        }
        if (strips == log->answerAtStrip) answer = log->stripAnswer;
    }
    keep(log, ConvertCallRecord{ConvertCall::Strip, answer, bitmap, 0, rowsPerStrip, firstStoredRow,
                                convertFlags, convertContext, stripBuffer, extraData, convertFlags,
                                convertContext, stripBuffer, extraData, 0});
    return answer;
}

void hostSetEndConvertLog(ConversionLog* log)
{
    saveLog = log;
}

std::int32_t hostEndConvert(HostBitmap* bitmap, std::uintptr_t* convertContext,
                            std::uint32_t* convertFlags, void** stripBuffer,
                            std::uintptr_t* extraData)
{
    const std::uintptr_t context = valueAt(convertContext);
    auto* conversion = reinterpret_cast<Conversion*>(context);
    ConversionLog* log = conversion != nullptr ? conversion->log : saveLog;
    ConvertCallRecord record{ConvertCall::End, Success, bitmap, 0, 0, 0, valueAt(convertFlags),
                             context, valueAt(stripBuffer), valueAt(extraData), 0, 0, nullptr, 0, 0};
    delete conversion;
    if (convertContext != nullptr) *convertContext = 0;
    if (stripBuffer != nullptr) *stripBuffer = nullptr;
    record.convertFlagsAfter = valueAt(convertFlags);
    record.extraDataAfter = valueAt(extraData);
    keep(log, record);
    return Success;
}
