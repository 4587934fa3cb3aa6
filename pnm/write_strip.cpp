// One raster row per call, appended behind the previous one. The ASCII variants write no line
// breaks: their raster is one run of text, each sample closed by a blank.
#include <algorithm>
#include <cstring>

#include "pnm/codec.h"
#include "pnm/complement.h"
#include "pnm/variant_table.h"
#include "runtime/context.h"

namespace {

bool writeAll(std::int32_t handle, const void* bytes, std::int32_t count)
{
    return streamWrite(handle, bytes, count) == count;
}

// The text of eight pixels of a bitmap byte: "0" for white (bit 1), "1" for black, each followed
// by a blank, most significant bit first.
struct PixelTexts {
    char of[256][16];
};

constexpr PixelTexts makePixelTexts()
{
    PixelTexts texts{};
    for (int byte = 0; byte < 256; ++byte) {
        for (int j = 0; j < 8; ++j) {
            texts.of[byte][2 * j] = ((byte >> (7 - j)) & 1) != 0 ? '0' : '1';
            texts.of[byte][2 * j + 1] = ' ';
        }
    }
    return texts;
}

constexpr PixelTexts pixelTexts = makePixelTexts();

bool writeAsciiBitmapRow(std::int32_t handle, const FilterState& state, const std::uint8_t* row,
                         std::uint8_t* text)
{
    // Whole bytes give sixteen bytes of text each; of the last byte of a row that holds fewer
    // pixels only their text is taken.
    const std::int32_t wholeBytes = state.width / 8;
    const std::int32_t rest = state.width % 8;
    for (std::int32_t i = 0; i < wholeBytes; ++i) {
        std::memcpy(text + 16 * i, pixelTexts.of[row[i]], 16);
    }
    if (rest != 0) {
        std::memcpy(text + 16 * wholeBytes, pixelTexts.of[row[wholeBytes]], static_cast<std::size_t>(2 * rest));
    }
    return writeAll(handle, text, state.codecRowBytes);
}

bool writeBinaryBitmapRow(std::int32_t handle, const FilterState& state, const std::uint8_t* row,
                          std::uint8_t* bits)
{
    pnmComplementBytes(bits, row, state.codecRowBytes);
    return writeAll(handle, bits, state.codecRowBytes);
}

// The text of every sample value: its decimal digits and the blank that closes it.
struct SampleText {
    char bytes[4];
    std::int32_t length;
};

constexpr SampleText sampleText(int value)
{
    SampleText text{{0, 0, 0, 0}, 0};
    if (value >= 100) text.bytes[text.length++] = static_cast<char>('0' + value / 100);
    if (value >= 10) text.bytes[text.length++] = static_cast<char>('0' + value / 10 % 10);
    text.bytes[text.length++] = static_cast<char>('0' + value % 10);
    text.bytes[text.length++] = ' ';
    return text;
}

struct SampleTexts {
    SampleText value[256];
};

constexpr SampleTexts makeSampleTexts()
{
    SampleTexts texts{};
    for (int value = 0; value < 256; ++value) texts.value[value] = sampleText(value);
    return texts;
}

constexpr SampleTexts sampleTexts = makeSampleTexts();

// The texts of `count` samples from `out` on, four bytes of each at once: the bytes past a text are
// overwritten by the next one or never written out. Answers the end of the last text.
std::uint8_t* putSampleTexts(const std::uint8_t* samples, std::int32_t count, std::uint8_t* out)
{
    const SampleText* texts = sampleTexts.value;
    for (const std::uint8_t* end = samples + count; samples != end; ++samples) {
        const SampleText& text = texts[*samples];
        std::memcpy(out, text.bytes, sizeof text.bytes);
        out += text.length;
    }
    return out;
}

// Decimal samples gathered in the row buffer, which is written whenever the next sample's text
// would not fit. A sample whose text is longer than the whole buffer (an image one pixel wide)
// goes out on its own, so the file holds the same bytes either way.
bool writeAsciiSampleRow(std::int32_t handle, const FilterState& state, const PnmVariant& variant,
                         const std::uint8_t* row, std::uint8_t* text)
{
    const std::int32_t samples = state.width * variant.samplesPerPixel;
    const std::int32_t capacity = state.codecRowBytes;
    std::int32_t fill = 0;
    std::int32_t k = 0;
    while (k < samples) {
        // As many samples as have room for the longest text go in without a check each.
        const std::int32_t batch = std::min((capacity - fill) / 4, samples - k);
        if (batch > 0) {
            fill = static_cast<std::int32_t>(putSampleTexts(row + k, batch, text + fill) - text);
            k += batch;
            continue;
        }
        const SampleText& next = sampleTexts.value[row[k]];
        if (fill + next.length > capacity && fill > 0) {
            if (!writeAll(handle, text, fill)) return false;
            fill = 0;
        }
        if (next.length > capacity) {
            if (!writeAll(handle, next.bytes, next.length)) return false;
        } else {
            std::memcpy(text + fill, next.bytes, static_cast<std::size_t>(next.length));
            fill += next.length;
        }
        ++k;
    }
    return writeAll(handle, text, fill);
}

}  // namespace

std::int32_t pnmWriteStrip(SaveRequest* request, std::int32_t handle, FilterState* state,
                           void* stripBuffer, void* rowBuffer, std::int32_t stripEndRow)
{
    const auto* row = static_cast<const std::uint8_t*>(stripBuffer);
    auto* buffer = static_cast<std::uint8_t*>(rowBuffer);
    const PnmVariant* variant = pnmVariantByDigit(state->variant);
    if (variant == nullptr) return WriteFailed;
    bool written = false;
    if (!variant->hasMaxValue) {
        written = variant->isAscii ? writeAsciiBitmapRow(handle, *state, row, buffer)
                                   : writeBinaryBitmapRow(handle, *state, row, buffer);
    } else {
        written = variant->isAscii ? writeAsciiSampleRow(handle, *state, *variant, row, buffer)
                                   : writeAll(handle, row, state->codecRowBytes);
    }
    if (!written) return WriteFailed;

    // A pixmap's header went out with the maximum '000'; after its last row it is written again,
    // over the first and of the same length, with its real maximum.
    const bool pixmap = variant->samplesPerPixel == 3;
    if (pixmap && stripEndRow == state->height) {
        if (streamSeek(handle, 0, 0) < 0) return WriteFailed;
        return pnmWriteHeader(request, handle, state);
    }
    return Success;
}
