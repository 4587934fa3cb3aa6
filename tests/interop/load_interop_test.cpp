// Images netpbm made at test time, loaded the way the toolkit loads them and compared with netpbm's
// own decoding. The images and the manifest come from the interop_images fixture; the relative
// folder works both natively and under wine, where the program's own folder is the working
// directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "abi/entries.h"
#include "tests/interop/plain_pnm.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/host_load.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

// Made by make_interop_images.sh beside the program's folder.
const std::string imageFolder = "../images/";

struct ManifestEntry {
    std::string image;
    std::string reference;
};

std::vector<ManifestEntry> readManifest(const std::string& name)
{
    std::vector<ManifestEntry> entries;
    std::ifstream in(imageFolder + name);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ManifestEntry entry;
        if (fields >> entry.image >> entry.reference) entries.push_back(entry);
    }
    return entries;
}

const std::vector<ManifestEntry>& manifest()
{
    static const std::vector<ManifestEntry> entries = readManifest("manifest.txt");
    return entries;
}

// Images of two-byte samples, each with netpbm's reduction of it to 8 bits as its reference.
const std::vector<ManifestEntry>& wideManifest()
{
    static const std::vector<ManifestEntry> entries = readManifest("wide_manifest.txt");
    return entries;
}

bool readWholeFile(const std::string& name, std::string* content)
{
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *content = bytes.str();
    return true;
}

// The variant digit a file begins with, 0 when it begins otherwise.
int magicDigitOf(const std::string& name)
{
    std::string content;
    if (!readWholeFile(imageFolder + name, &content) || content.size() < 2 || content[0] != 'P') {
        return 0;
    }
    const int digit = content[1] - '0';
    return digit >= 1 && digit <= 6 ? digit : 0;
}

FilterEntries moduleEntries()
{
    return FilterEntries{fltInfo, fltLoad, fltSave};
}

// The first load on a thread makes the thread's runtime context, which the kernel's block count
// then holds for the thread's life: one load ahead of any counted one keeps it out of the balance.
void makeThreadContext()
{
    static bool made = false;
    if (made || manifest().empty()) return;
    HostImage image{};
    hostLoadImage(moduleEntries(), (imageFolder + manifest().front().image).c_str(), nullptr, &image);
    made = true;
}

// A load with the kernel's resources counted around it.
struct CountedLoad {
    std::int32_t result;
    KernelCounters before;
    KernelCounters after;
};

CountedLoad loadCounted(const std::string& image, HostImage* into)
{
    makeThreadContext();
    CountedLoad load{};
    kernelTestCounters(&load.before);
    load.result = hostLoadImage(moduleEntries(), (imageFolder + image).c_str(), nullptr, into);
    kernelTestCounters(&load.after);
    return load;
}

std::int32_t bitsPerPixelOf(const PlainImage& reference)
{
    switch (reference.variant) {
    case 1: return 1;
    case 2: return 8;
    default: return 24;
    }
}

// The row as the module must deliver it: bitmap bits most significant first with 1 for white (the
// file's 0), one byte per gray sample, R, G, B per colour pixel; zeros past the pixels.
std::vector<std::uint8_t> expectedRow(const PlainImage& reference, std::int32_t y)
{
    const std::int32_t bitsPerPixel = bitsPerPixelOf(reference);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(hostRowStride(reference.width, bitsPerPixel)),
                                  0);
    for (std::int32_t x = 0; x < reference.width; ++x) {
        if (reference.variant == 1) {
            if (reference.sample(x, y) == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        } else {
            for (int c = 0; c < reference.channels(); ++c) {
                row[static_cast<std::size_t>(x) * reference.channels() + c] =
                    static_cast<std::uint8_t>(reference.sample(x, y, c));
            }
        }
    }
    return row;
}

// Where two rows first differ, among the pixels (padding false) or among the bits and bytes past
// them (padding true), with both values; empty when they agree there.
std::string firstDifference(const std::vector<std::uint8_t>& expected, const std::uint8_t* actual,
                            std::int32_t width, std::int32_t bitsPerPixel, bool padding)
{
    const std::size_t bitCount = expected.size() * 8;
    const std::size_t pixelBits =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel);
    // A raw bitmap row is complemented whole bytes at a time, so the bits past the width in its
    // last byte carry the file's own padding bits, inverted: only the bytes after it are zeros.
    const std::size_t paddingFrom = bitsPerPixel == 1 ? (pixelBits + 7) / 8 * 8 : pixelBits;
    for (std::size_t bit = padding ? paddingFrom : 0; bit < (padding ? bitCount : pixelBits); ++bit) {
        const std::size_t byte = bit / 8;
        const int shift = 7 - static_cast<int>(bit % 8);
        if (((expected[byte] ^ actual[byte]) >> shift & 1) == 0) continue;
        std::ostringstream where;
        if (bitsPerPixel == 1) {
            where << (padding ? "padding bit " : "pixel ") << bit << ": expected bit "
                  << (expected[byte] >> shift & 1) << ", got " << (actual[byte] >> shift & 1);
        } else if (padding) {
            where << "padding byte " << byte << ": expected " << int{expected[byte]} << ", got "
                  << int{actual[byte]};
        } else {
            const std::size_t bytesPerPixel = static_cast<std::size_t>(bitsPerPixel / 8);
            where << "pixel " << byte / bytesPerPixel;
            if (bytesPerPixel == 3) where << " channel " << byte % 3;
            where << ": expected " << int{expected[byte]} << ", got " << int{actual[byte]};
        }
        return where.str();
    }
    return "";
}

struct Palette {
    std::int32_t colorCount;
    std::vector<PaletteEntry> entries;  // all 256: those past colorCount stay as allocated, zero
};

Palette expectedPalette(const PlainImage& reference)
{
    Palette palette{0, std::vector<PaletteEntry>(256, PaletteEntry{{0, 0, 0}, 0})};
    if (reference.variant == 1) {
        palette.colorCount = 2;
        palette.entries[1] = PaletteEntry{{255, 255, 255}, 0};
    } else if (reference.variant == 2) {
        palette.colorCount = reference.maxValue + 1;
        for (std::int32_t level = 0; level <= reference.maxValue; ++level) {
            const auto value = static_cast<std::uint8_t>(level);
            palette.entries[static_cast<std::size_t>(level)] = PaletteEntry{{value, value, value}, 0};
        }
    }
    return palette;
}

std::string describe(const PaletteEntry& entry)
{
    std::ostringstream text;
    text << "(" << int{entry.color[0]} << "," << int{entry.color[1]} << "," << int{entry.color[2]}
         << "," << int{entry.reserved} << ")";
    return text.str();
}

void expectPalette(const HostImage& image, const Palette& expected)
{
    EXPECT_EQ(image.record.bitmap.colorCount, expected.colorCount);
    for (std::size_t i = 0; i < expected.entries.size(); ++i) {
        const PaletteEntry& want = expected.entries[i];
        const PaletteEntry& got = image.record.palette[i];
        const bool same = want.color[0] == got.color[0] && want.color[1] == got.color[1] &&
                          want.color[2] == got.color[2] && want.reserved == got.reserved;
        if (!same) {
            ADD_FAILURE() << "palette entry " << i << ": expected " << describe(want) << ", got "
                          << describe(got);
            return;
        }
    }
}

bool readReference(const std::string& name, PlainImage* reference, std::string* error)
{
    std::string text;
    if (!readWholeFile(imageFolder + name, &text)) {
        *error = "cannot read " + imageFolder + name;
        return false;
    }
    return parsePlainPnm(text, reference, error);
}

std::string testNameOf(const std::string& fileName)
{
    std::string name;
    for (const char c : fileName) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        name += alphanumeric ? c : '_';
    }
    return name;
}

// Loads the entry's image and checks what every load of it must give against its reference: the
// load's success with nothing left behind, the reference's size and depth, and its palette.
void loadAgainstReference(const ManifestEntry& entry, PlainImage* reference, HostImage* image)
{
    std::string error;
    ASSERT_TRUE(readReference(entry.reference, reference, &error)) << entry.reference << ": " << error;
    const CountedLoad load = loadCounted(entry.image, image);
    ASSERT_EQ(load.result, 1) << entry.image;
    EXPECT_EQ(load.after.liveBlocks, load.before.liveBlocks) << "kernel blocks left by the load";
    EXPECT_EQ(load.after.openHandles, load.before.openHandles) << "streams left open by the load";

    const std::int32_t bitsPerPixel = bitsPerPixelOf(*reference);
    ASSERT_EQ(image->record.bitmap.width, reference->width);
    ASSERT_EQ(image->record.bitmap.height, reference->height);
    ASSERT_EQ(image->bitsPerPixel, bitsPerPixel);
    ASSERT_EQ(image->bytesPerLine, hostRowStride(reference->width, bitsPerPixel));
    ASSERT_EQ(image->pixels.size(),
              static_cast<std::size_t>(image->bytesPerLine) * static_cast<std::size_t>(reference->height));
    expectPalette(*image, expectedPalette(*reference));
}

// The fixture wrote something of every variant, each raw image beside a plain form of itself.
TEST(InteropImages, CoverEveryVariantInRawAndPlainForms)
{
    ASSERT_FALSE(manifest().empty()) << "no " << imageFolder << "manifest.txt: the interop_images "
                                     << "fixture has not run";
    std::set<int> variants;
    std::map<std::string, std::set<int>> variantsByReference;
    for (const ManifestEntry& entry : manifest()) {
        const int digit = magicDigitOf(entry.image);
        EXPECT_NE(digit, 0) << entry.image << " is not a PNM file";
        variants.insert(digit);
        variantsByReference[entry.reference].insert(digit);
    }
    for (int digit = 1; digit <= 6; ++digit) {
        EXPECT_EQ(variants.count(digit), 1u) << "no P" << digit << " image";
    }
    for (int plain = 1; plain <= 3; ++plain) {
        bool paired = false;
        for (const auto& group : variantsByReference) {
            paired = paired || (group.second.count(plain) == 1 && group.second.count(plain + 3) == 1);
        }
        EXPECT_TRUE(paired) << "no image in both P" << plain << " and P" << plain + 3;
    }
}

// Test names already say which image; this keeps gtest from dumping the record's bytes.
void PrintTo(const ManifestEntry& entry, std::ostream* out)
{
    *out << entry.image;
}

class InteropLoad : public testing::TestWithParam<ManifestEntry> {};

TEST_P(InteropLoad, DecodesAsNetpbmDoes)
{
    const ManifestEntry& entry = GetParam();
    PlainImage reference;
    HostImage image{};
    ASSERT_NO_FATAL_FAILURE(loadAgainstReference(entry, &reference, &image));
    const std::int32_t bitsPerPixel = bitsPerPixelOf(reference);

    // The first difference among the pixels, and separately among the padding, says enough: the
    // rest would repeat it, and a padding fault must not hide a pixel fault or be taken for one.
    for (const bool padding : {false, true}) {
        for (std::int32_t y = 0; y < reference.height; ++y) {
            const std::string difference =
                firstDifference(expectedRow(reference, y), hostImageRow(image, y), reference.width,
                                bitsPerPixel, padding);
            if (!difference.empty()) {
                ADD_FAILURE() << entry.image << ", row " << y << " from the top, " << difference;
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Netpbm, InteropLoad, testing::ValuesIn(manifest()),
    [](const testing::TestParamInfo<ManifestEntry>& info) { return testNameOf(info.param.image); });

TEST(InteropImages, IncludeTwoByteSamplesOfEveryGraymapAndPixmapVariant)
{
    ASSERT_FALSE(wideManifest().empty()) << "no " << imageFolder << "wide_manifest.txt";
    std::set<int> variants;
    for (const ManifestEntry& entry : wideManifest()) variants.insert(magicDigitOf(entry.image));
    EXPECT_EQ(variants, (std::set<int>{2, 3, 5, 6}));
}

class InteropWideLoad : public testing::TestWithParam<ManifestEntry> {};

// The loader's 8 bits and netpbm's (pamdepth 255) agree within one level; the palette of a
// graymap is the 256 gray levels.
TEST_P(InteropWideLoad, DecodesToNetpbmsEightBitsWithinOneLevel)
{
    const ManifestEntry& entry = GetParam();
    PlainImage reference;
    HostImage image{};
    ASSERT_NO_FATAL_FAILURE(loadAgainstReference(entry, &reference, &image));
    ASSERT_EQ(reference.maxValue, 255);

    const std::size_t rowBytes = static_cast<std::size_t>(reference.width) * reference.channels();
    for (std::int32_t y = 0; y < reference.height; ++y) {
        const std::vector<std::uint8_t> expected = expectedRow(reference, y);
        const std::uint8_t* actual = hostImageRow(image, y);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const int difference = std::abs(int{actual[i]} - int{expected[i]});
            if (difference > (i < rowBytes ? 1 : 0)) {
                ADD_FAILURE() << entry.image << ", row " << y << " byte " << i << ": expected "
                              << int{expected[i]} << ", got " << int{actual[i]};
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    NetpbmAndImageMagick, InteropWideLoad, testing::ValuesIn(wideManifest()),
    [](const testing::TestParamInfo<ManifestEntry>& info) { return testNameOf(info.param.image); });

// Decoded the same: sizes, palette, and every row's bytes, padding included (but for a bitmap's
// padding bits inside its last pixel byte). Stops at the first
// difference, which only the calling form's trace needs to name.
void expectSameDecoding(const HostImage& first, const HostImage& other)
{
    ASSERT_EQ(other.record.bitmap.width, first.record.bitmap.width);
    ASSERT_EQ(other.record.bitmap.height, first.record.bitmap.height);
    ASSERT_EQ(other.bitsPerPixel, first.bitsPerPixel);
    ASSERT_EQ(other.bytesPerLine, first.bytesPerLine);
    EXPECT_EQ(other.record.bitmap.colorCount, first.record.bitmap.colorCount);
    for (std::size_t entry = 0; entry < 256; ++entry) {
        const PaletteEntry& a = first.record.palette[entry];
        const PaletteEntry& b = other.record.palette[entry];
        ASSERT_TRUE(a.color[0] == b.color[0] && a.color[1] == b.color[1] &&
                    a.color[2] == b.color[2] && a.reserved == b.reserved)
            << "palette entry " << entry;
    }
    for (std::int32_t y = 0; y < first.record.bitmap.height; ++y) {
        const std::uint8_t* firstRow = hostImageRow(first, y);
        const std::uint8_t* otherRow = hostImageRow(other, y);
        std::vector<std::uint8_t> a(firstRow, firstRow + first.bytesPerLine);
        std::vector<std::uint8_t> b(otherRow, otherRow + other.bytesPerLine);
        // The bits past a bitmap's width in its last pixel byte are the file's padding, which
        // differs between the raw and plain forms.
        const std::int32_t width = first.record.bitmap.width;
        if (first.bitsPerPixel == 1 && width % 8 != 0) {
            const auto keep = static_cast<std::uint8_t>(0xFF << (8 - width % 8));
            a[static_cast<std::size_t>(width / 8)] &= keep;
            b[static_cast<std::size_t>(width / 8)] &= keep;
        }
        ASSERT_EQ(b, a) << "row " << y << " from the top";
    }
}

// All forms of one image (raw, plain, commented, respaced) decode to the same bytes, palette and
// padding included, whatever the reference says. Every form is compared with the image's first
// (raw) form, so one faulty form does not hide another.
TEST(InteropForms, EveryFormOfAnImageDecodesToTheSameRows)
{
    std::map<std::string, std::vector<std::string>> formsByReference;
    for (const ManifestEntry& entry : manifest()) {
        formsByReference[entry.reference].push_back(entry.image);
    }
    ASSERT_FALSE(formsByReference.empty());

    for (const auto& group : formsByReference) {
        const std::vector<std::string>& forms = group.second;
        HostImage first{};
        if (loadCounted(forms.front(), &first).result != 1) {
            ADD_FAILURE() << forms.front() << " does not load";
            continue;
        }
        for (std::size_t i = 1; i < forms.size(); ++i) {
            SCOPED_TRACE(forms[i] + " against " + forms.front());
            HostImage other{};
            if (loadCounted(forms[i], &other).result != 1) {
                ADD_FAILURE() << forms[i] << " does not load";
                continue;
            }
            expectSameDecoding(first, other);
        }
    }
}

}  // namespace
