// Files the module writes, for netpbm and ImageMagick to judge: this program saves them through
// fltSave, as the toolkit saves, and writes beside each the plain text its raw samples must decode
// to, worked out from the pixels it handed over rather than from the file. check_saved_images.sh
// then runs the other programs on them natively; the folder is relative to the build tree's top,
// the working directory, so the Windows build writes to the same place under wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "abi/entries.h"
#include "filter/protocol.h"
#include "tests/support/save_sources.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/host_save.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

// Beside the program's folder, which is gone when check_saved_images.sh runs.
const std::string folder = "../saved/";

FilterEntries moduleEntries()
{
    return FilterEntries{fltInfo, fltLoad, fltSave};
}

enum class Kind { Bitmap, Graymap, Pixmap };

enum class Pattern {
    Noise,  // values that do not repeat along a row or down a column
    Ramp,   // rising from the left and from the top, wrapping at the modulus
    Zero,   // every sample 0: black, or white for a bitmap
    Ones,   // every sample the modulus less one: black for a bitmap
    Color,  // one colour everywhere: the three samples 0x12, 0x34, 0x56
};

struct SavedImage {
    const char* name;
    Kind kind;
    std::int32_t width;
    std::int32_t height;
    Pattern pattern;
    int modulus;  // the samples (palette indices for a graymap) run from 0 to modulus - 1
    Palette palette;
};

// Both forms of each: every image is saved as the ASCII and as the binary variant of its kind.
const SavedImage images[] = {
    {"one_black_1x1", Kind::Bitmap, 1, 1, Pattern::Ones, 2, Palette::None},
    {"white_7x2", Kind::Bitmap, 7, 2, Pattern::Zero, 2, Palette::None},
    {"black_17x2", Kind::Bitmap, 17, 2, Pattern::Ones, 2, Palette::None},
    {"noise_8x4", Kind::Bitmap, 8, 4, Pattern::Noise, 2, Palette::None},
    {"noise_9x3", Kind::Bitmap, 9, 3, Pattern::Noise, 2, Palette::None},
    {"noise_33x5", Kind::Bitmap, 33, 5, Pattern::Noise, 2, Palette::None},
    {"ramp_100x3", Kind::Bitmap, 100, 3, Pattern::Ramp, 2, Palette::None},
    {"ramp_257x2", Kind::Graymap, 257, 2, Pattern::Ramp, 256, Palette::Gray256},
    {"noise_23x13", Kind::Graymap, 23, 13, Pattern::Noise, 256, Palette::Gray256},
    {"levels16_19x5", Kind::Graymap, 19, 5, Pattern::Ramp, 16, Palette::Gray16},
    {"black_palette_3x2", Kind::Graymap, 3, 2, Pattern::Noise, 256, Palette::AllBlack},
    {"dark_1x1", Kind::Graymap, 1, 1, Pattern::Ones, 8, Palette::Gray256},
    {"no_palette_5x3", Kind::Graymap, 5, 3, Pattern::Noise, 256, Palette::None},
    {"noise_13x7", Kind::Pixmap, 13, 7, Pattern::Noise, 256, Palette::None},
    {"dark_21x9", Kind::Pixmap, 21, 9, Pattern::Noise, 41, Palette::None},
    {"black_4x3", Kind::Pixmap, 4, 3, Pattern::Zero, 256, Palette::None},
    {"color_1x1", Kind::Pixmap, 1, 1, Pattern::Color, 256, Palette::None},
    {"ramp_300x2", Kind::Pixmap, 300, 2, Pattern::Ramp, 256, Palette::None},
    {"ramp_max9_7x4", Kind::Pixmap, 7, 4, Pattern::Ramp, 10, Palette::None},
    {"ramp_max168_170x2", Kind::Pixmap, 170, 2, Pattern::Ramp, 169, Palette::None},
    {"no_rows_5x0", Kind::Pixmap, 5, 0, Pattern::Zero, 256, Palette::None},
};

int channelsOf(Kind kind)
{
    return kind == Kind::Pixmap ? 3 : 1;
}

std::uint8_t sampleAt(const SavedImage& image, std::int32_t x, std::int32_t y, int channel)
{
    switch (image.pattern) {
    case Pattern::Zero: return 0;
    case Pattern::Ones: return static_cast<std::uint8_t>(image.modulus - 1);
    case Pattern::Color: return channel == 0 ? 0x12 : channel == 1 ? 0x34 : 0x56;
    case Pattern::Ramp: return static_cast<std::uint8_t>((x + 3 * y + 5 * channel) % image.modulus);
    case Pattern::Noise: break;
    }
    return noiseSample(x, y, channel, image.modulus);
}

// What the file's samples must be: a bitmap's 1 is black (the host's bit 0); a graymap's samples
// go through its palette.
std::uint32_t fileSample(const SavedImage& image, std::int32_t x, std::int32_t y, int channel)
{
    const std::uint8_t value = sampleAt(image, x, y, channel);
    if (image.kind == Kind::Bitmap) return value == 0 ? 0 : 1;
    if (image.kind == Kind::Graymap && image.palette == Palette::AllBlack) return 0;
    return value;
}

// The header maximum the module's conventions give: a graymap's is the largest colour byte of
// its palette (255 without one), and at least 1; a pixmap's is 255, the scale of the host's
// colour bytes, whatever its largest sample.
std::uint32_t expectedMaximum(const SavedImage& image)
{
    switch (image.kind) {
    case Kind::Bitmap: return 1;
    case Kind::Pixmap: return 255;
    case Kind::Graymap: break;
    }
    switch (image.palette) {
    case Palette::Gray16: return 15;
    case Palette::AllBlack: return 1;
    case Palette::None:
    case Palette::BlackWhite:
    case Palette::Gray256: break;
    }
    return 255;
}

std::uint32_t largestSample(const SavedImage& image)
{
    std::uint32_t largest = 0;
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            for (int c = 0; c < channelsOf(image.kind); ++c) largest = std::max(largest, fileSample(image, x, y, c));
        }
    }
    return largest;
}

// The host's image at the variant's own depth, stored bottom row first as a toolkit's bitmaps
// often are: the file must still begin with the top row.
void makeHostImage(const SavedImage& image, std::int32_t bitsPerPixel, HostImage* host)
{
    ASSERT_TRUE(allocateHostImage(host, image.width, image.height, bitsPerPixel));
    host->record.bitmap.rowOrder = bottomRowFirst;
    ASSERT_TRUE(setPalette(host, image.palette));
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::uint8_t* row =
            host->pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * host->bytesPerLine;
        for (std::int32_t x = 0; x < image.width; ++x) {
            if (image.kind == Kind::Bitmap) {
                // The host's bit 1 is white.
                if (sampleAt(image, x, y, 0) == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                continue;
            }
            const int channels = channelsOf(image.kind);
            for (int c = 0; c < channels; ++c) {
                row[static_cast<std::size_t>(x) * channels + c] = sampleAt(image, x, y, c);
            }
        }
    }
}

// The expected decoding as a plain PNM, one image row to a line.
std::string expectedPlainText(const SavedImage& image)
{
    std::ostringstream text;
    const int plainDigit = image.kind == Kind::Bitmap ? 1 : image.kind == Kind::Graymap ? 2 : 3;
    text << "P" << plainDigit << "\n" << image.width << " " << image.height << "\n";
    if (image.kind != Kind::Bitmap) text << expectedMaximum(image) << "\n";
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            for (int c = 0; c < channelsOf(image.kind); ++c) {
                text << (x == 0 && c == 0 ? "" : " ") << fileSample(image, x, y, c);
            }
        }
        text << "\n";
    }
    return text.str();
}

struct Variant {
    std::int32_t formatCode;
    std::int32_t bitsPerPixel;
    const char* form;  // as pamfile names it
    const char* extension;
};

Variant variantOf(Kind kind, bool binary)
{
    switch (kind) {
    case Kind::Bitmap: return binary ? Variant{BinaryBitmap, 1, "RAW", "pbm"} : Variant{AsciiBitmap, 1, "PLAIN", "pbm"};
    case Kind::Graymap:
        return binary ? Variant{BinaryGraymap, 8, "RAW", "pgm"} : Variant{AsciiGraymap, 8, "PLAIN", "pgm"};
    case Kind::Pixmap: break;
    }
    return binary ? Variant{BinaryPixmap, 24, "RAW", "ppm"} : Variant{AsciiPixmap, 24, "PLAIN", "ppm"};
}

bool writeText(const std::string& name, const std::string& text)
{
    // Binary, so that the Windows build writes line feeds alone, as the script expects.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// Saves every image in both forms of its kind and, once all are written, the manifest: one line
// per file with its expected text and the form pamfile must report. A manifest only after a
// complete run, so that the checking script never judges a partial or earlier set.
TEST(InteropSave, WritesEveryImageInBothFormsWithItsExpectedDecoding)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ASSERT_TRUE(std::filesystem::create_directories(folder)) << "cannot create " << folder;

    std::string manifest;
    std::set<std::int32_t> formatCodes;
    for (const SavedImage& image : images) {
        const std::string expected = std::string(image.name) + ".expected";
        ASSERT_TRUE(writeText(folder + expected, expectedPlainText(image))) << expected;
        for (const bool binary : {false, true}) {
            const Variant variant = variantOf(image.kind, binary);
            const std::string file = std::string(image.name) + (binary ? ".raw." : ".plain.") + variant.extension;
            SCOPED_TRACE(file);
            HostImage host{};
            makeHostImage(image, variant.bitsPerPixel, &host);
            ASSERT_EQ(hostSaveImage(moduleEntries(), (folder + file).c_str(), variant.formatCode, variant.bitsPerPixel,
                                    nullptr, &host),
                      Success);
            ASSERT_TRUE(std::filesystem::exists(folder + file));
            manifest += file + " " + expected + " " + variant.form + "\n";
            formatCodes.insert(variant.formatCode);
        }
    }
    EXPECT_EQ(formatCodes, (std::set<std::int32_t>{102, 103, 104, 105, 106, 107}));
    ASSERT_TRUE(writeText(folder + "manifest.txt", manifest));
}

// The table's images reach what the checks are for: graymap maxima below 255 and above 1 and a
// maximum of 1; pixmaps whose largest sample is well below 255, which the other programs must
// still read unscaled; a pixmap without rows; rows longer than netpbm's plain lines.
TEST(InteropSave, TheImagesCoverTheHeaderMaxima)
{
    std::set<std::uint32_t> graymapMaxima;
    std::set<std::uint32_t> pixmapLargestSamples;
    std::set<std::int32_t> pixmapHeights;
    for (const SavedImage& image : images) {
        if (image.kind == Kind::Graymap) graymapMaxima.insert(expectedMaximum(image));
        if (image.kind == Kind::Pixmap) {
            pixmapLargestSamples.insert(largestSample(image));
            pixmapHeights.insert(image.height);
        }
    }
    EXPECT_EQ(graymapMaxima, (std::set<std::uint32_t>{1, 15, 255}));
    EXPECT_EQ(pixmapLargestSamples, (std::set<std::uint32_t>{0, 9, 40, 86, 168, 255}));
    EXPECT_EQ(pixmapHeights.count(0), 1u);
}

}  // namespace
