// Saving through fltSave into real files and loading them back through fltLoad: whatever the
// host's conversion handed the module must come back, pixel for pixel, in every variant. The
// files go through the kernel's default streams into a folder under the build tree (the tests'
// working directory), which a relative path reaches under wine as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "abi/entries.h"
#include "filter/protocol.h"
#include "tests/support/kernel_counters.h"
#include "tests/support/round_trip_rows.h"
#include "tests/support/save_sources.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/host_load.h"
#include "toolkit/host/host_save.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

const std::string folder = "roundtrip/";

using Bytes = std::vector<std::uint8_t>;

FilterEntries moduleEntries()
{
    return FilterEntries{fltInfo, fltLoad, fltSave};
}

struct Variant {
    std::int32_t formatCode;
    int digit;
    std::int32_t bitsPerPixel;
};

const Variant variants[] = {
    {AsciiBitmap, 1, 1},   {BinaryBitmap, 4, 1},   {AsciiGraymap, 2, 8},
    {BinaryGraymap, 5, 8}, {AsciiPixmap, 3, 24},   {BinaryPixmap, 6, 24},
};

// The images the host saves from. graymapMaximum is the maximum a graymap saved from the source
// must carry: the largest colour byte of its palette, 255 without a palette, and at least 1.
struct Source {
    const char* name;
    std::int32_t bitsPerPixel;
    Palette palette;
    int sampleModulus;  // samples (or palette indices) are pattern values modulo this
    std::int32_t graymapMaximum;
    bool grayIdentity;  // the palette maps every index used to the gray level of the same value
};

const Source sources[] = {
    {"bitmap", 1, Palette::BlackWhite, 2, 255, true},
    {"gray256", 8, Palette::Gray256, 256, 255, true},
    {"gray16", 8, Palette::Gray16, 16, 15, true},
    // Every index names black, so the conversion hands over zeros only.
    {"allblack8", 8, Palette::AllBlack, 256, 1, false},
    {"color", 24, Palette::None, 256, 255, true},
    // A dark pixmap, all of whose samples stay below 61, is written with the maximum 255 all the
    // same, and loads back with its samples as they were.
    {"darkcolor", 24, Palette::None, 61, 255, true},
};

struct Size {
    std::int32_t width;
    std::int32_t height;
};

// Widths on both sides of a byte and of a 32-bit word, and the empty images.
const Size sizes[] = {{1, 3}, {7, 2}, {9, 3}, {33, 4}, {0, 3}, {5, 0}};
const std::int32_t rowOrders[] = {topRowFirst, bottomRowFirst};

// The source's pixels at its own depth, its stored rows in the given row order; the pattern is
// laid out by top row, so both orders show the same picture.
void makeSource(const Source& source, Size size, std::int32_t rowOrder, HostImage* image)
{
    ASSERT_TRUE(allocateHostImage(image, size.width, size.height, source.bitsPerPixel));
    image->record.bitmap.rowOrder = rowOrder;
    ASSERT_TRUE(setPalette(image, source.palette));
    for (std::int32_t top = 0; top < size.height; ++top) {
        const std::int32_t stored = rowOrder == bottomRowFirst ? size.height - 1 - top : top;
        std::uint8_t* row = image->pixels.data() + static_cast<std::size_t>(stored) * image->bytesPerLine;
        for (std::int32_t x = 0; x < size.width; ++x) {
            if (source.bitsPerPixel == 1) {
                if (noiseSample(x, top, 0, 2) != 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else {
                const int channels = source.bitsPerPixel / 8;
                for (int c = 0; c < channels; ++c) {
                    row[static_cast<std::size_t>(x) * channels + c] =
                        noiseSample(x, top, c, source.sampleModulus);
                }
            }
        }
    }
}

// The image's rows from the top, at its own stride.
std::vector<Bytes> rowsFromTop(const HostImage& image)
{
    std::vector<Bytes> rows;
    for (std::int32_t y = 0; y < image.record.bitmap.height; ++y) {
        const std::uint8_t* row = hostImageRow(image, y);
        rows.emplace_back(row, row + image.bytesPerLine);
    }
    return rows;
}

Bytes fileBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fileNameOf(const Variant& variant, const char* source, Size size, std::int32_t rowOrder,
                       const char* suffix = "")
{
    std::ostringstream name;
    name << folder << "P" << variant.digit << "_" << source << "_" << size.width << "x" << size.height
         << "_order" << rowOrder << suffix << ".pnm";
    return name.str();
}

struct Case {
    Variant variant;
    Source source;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Variant& variant : variants) {
        for (const Source& source : sources) cases.push_back(Case{variant, source});
    }
    return cases;
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << "P" << c.variant.digit << " from " << c.source.name;
}

// The folder starts empty once per run, so that no file of an earlier run can pass for this one's.
void prepareFolder()
{
    static const bool prepared = [] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return std::filesystem::create_directories(folder);
    }();
    ASSERT_TRUE(prepared) << "cannot create " << folder;
}

class RoundTrip : public testing::TestWithParam<Case> {
protected:

    // The first call on a thread makes its runtime context, which then stays and holds kernel
    // blocks; other tests in this program may have released it since. One save and one load
    // ahead of the counted ones keep it out of the balance.
    void SetUp() override
    {
        prepareFolder();
        HostImage image{};
        ASSERT_TRUE(allocateHostImage(&image, 1, 1, 8));
        const std::string name = folder + "warm_up.pnm";
        ASSERT_EQ(hostSaveImage(moduleEntries(), name.c_str(), BinaryGraymap, 8, nullptr, &image), Success);
        HostImage loaded{};
        ASSERT_EQ(hostLoadImage(moduleEntries(), name.c_str(), nullptr, &loaded), Success);
    }

    // A save or load with the kernel's blocks and streams counted around it.
    static std::int32_t saveCounted(const std::string& name, const Variant& variant, HostImage* image)
    {
        const KernelCounters before = kernelCounters();
        const std::int32_t result =
            hostSaveImage(moduleEntries(), name.c_str(), variant.formatCode, variant.bitsPerPixel, nullptr, image);
        const KernelCounters after = kernelCounters();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "kernel blocks left by the save of " << name;
        EXPECT_EQ(after.openHandles, before.openHandles) << "streams left open by the save of " << name;
        return result;
    }
    static std::int32_t loadCounted(const std::string& name, HostImage* image)
    {
        const KernelCounters before = kernelCounters();
        const std::int32_t result = hostLoadImage(moduleEntries(), name.c_str(), nullptr, image);
        const KernelCounters after = kernelCounters();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "kernel blocks left by the load of " << name;
        EXPECT_EQ(after.openHandles, before.openHandles) << "streams left open by the load of " << name;
        return result;
    }
};

// Saved, then loaded: the converted pixels come back from the top row down, at the variant's
// depth, with the palette the header's maximum gives.
TEST_P(RoundTrip, LoadingTheSavedFileGivesTheConvertedPixels)
{
    const Variant& variant = GetParam().variant;
    const Source& source = GetParam().source;
    for (const Size size : sizes) {
        for (const std::int32_t rowOrder : rowOrders) {
            const std::string name = fileNameOf(variant, source.name, size, rowOrder);
            SCOPED_TRACE(name);
            HostImage image{};
            makeSource(source, size, rowOrder, &image);
            // At the source's own depth, through a palette that changes nothing, the conversion
            // must hand the pixels over unchanged, so they are the expectation themselves.
            const bool unchanged = variant.bitsPerPixel == source.bitsPerPixel && source.grayIdentity;
            std::vector<Bytes> expected = rowsFromTop(image);
            if (!unchanged) {
                const ConvertedRows converted = convertedRows(&image, variant.bitsPerPixel);
                EXPECT_STREQ(converted.failed, nullptr);
                expected = converted.rows;
            }

            ASSERT_EQ(saveCounted(name, variant, &image), Success);
            const Bytes file = fileBytes(name);
            ASSERT_GE(file.size(), 2u);
            EXPECT_EQ(file[0], 'P');
            EXPECT_EQ(file[1], '0' + variant.digit);

            HostImage loaded{};
            ASSERT_EQ(loadCounted(name, &loaded), Success);
            ASSERT_EQ(loaded.record.bitmap.width, size.width);
            ASSERT_EQ(loaded.record.bitmap.height, size.height);
            ASSERT_EQ(loaded.bitsPerPixel, variant.bitsPerPixel);
            EXPECT_EQ(loaded.record.bitmap.rowOrder, topRowFirst);

            std::int32_t colorCount = 0;
            if (variant.bitsPerPixel == 1) colorCount = 2;
            if (variant.bitsPerPixel == 8) colorCount = source.graymapMaximum + 1;
            EXPECT_EQ(loaded.record.bitmap.colorCount, colorCount);

            for (std::int32_t y = 0; y < size.height; ++y) {
                const std::string difference = firstDifference(
                    expected[static_cast<std::size_t>(y)], hostImageRow(loaded, y), size.width, variant.bitsPerPixel);
                if (!difference.empty()) {
                    ADD_FAILURE() << "row " << y << " from the top, " << difference;
                    break;
                }
            }
        }
    }
}

// A file the module wrote, loaded and saved again as the same variant at the same depth, is
// written again byte for byte: nothing in the header or the raster drifts with a second pass.
TEST_P(RoundTrip, SavingALoadedFileAgainWritesTheSameBytes)
{
    const Variant& variant = GetParam().variant;
    const Source& source = GetParam().source;
    for (const Size size : sizes) {
        for (const std::int32_t rowOrder : rowOrders) {
            const std::string first = fileNameOf(variant, source.name, size, rowOrder, "_first");
            const std::string second = fileNameOf(variant, source.name, size, rowOrder, "_second");
            SCOPED_TRACE(first);
            HostImage image{};
            makeSource(source, size, rowOrder, &image);
            ASSERT_EQ(saveCounted(first, variant, &image), Success);

            HostImage loaded{};
            ASSERT_EQ(loadCounted(first, &loaded), Success);
            ASSERT_EQ(saveCounted(second, variant, &loaded), Success);

            const Bytes a = fileBytes(first);
            const Bytes b = fileBytes(second);
            ASSERT_FALSE(a.empty());
            const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
            if (mismatch.first != a.end() || mismatch.second != b.end()) {
                ADD_FAILURE() << "the second file differs from byte " << (mismatch.first - a.begin())
                              << " on (sizes " << a.size() << " and " << b.size() << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVariantAndSource, RoundTrip, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return "P" + std::to_string(info.param.variant.digit) + "_from_" +
                                    info.param.source.name;
                         });

// The header's maximum is what makes other programs read the samples as the module meant them:
// the exact header of a few saves whose maximum follows from the image alone.
class RoundTripHeaders : public testing::Test {
protected:
    void SetUp() override { prepareFolder(); }
};

TEST_F(RoundTripHeaders, CarryTheMaximumTheImageGives)
{
    const struct {
        const char* what;
        Variant variant;
        Source source;
        Size size;
        std::string header;
    } cases[] = {
        {"graymap from a 16-level palette", variants[3], sources[2], {7, 2}, "P5\n# KORV Labs.\n7 2\n015\n"},
        {"graymap from an all-black palette", variants[2], sources[3], {7, 2}, "P2\n# KORV Labs.\n7 2\n001\n"},
        {"graymap without a palette", variants[3], sources[4], {7, 2}, "P5\n# KORV Labs.\n7 2\n255\n"},
        {"bitmap", variants[1], sources[0], {9, 3}, "P4\n# KORV Labs.\n9 3\n"},
        // A pixmap's samples are the host's colour bytes: its maximum is 255 whatever they are.
        {"pixmap of height 0", variants[5], sources[5], {5, 0}, "P6\n# KORV Labs.\n5 0\n255\n"},
        {"pixmap of width 0", variants[4], sources[5], {0, 3}, "P3\n# KORV Labs.\n0 3\n255\n"},
        {"pixmap from a 16-level palette", variants[5], sources[2], {33, 4}, "P6\n# KORV Labs.\n33 4\n255\n"},
        {"pixmap from an all-black palette", variants[4], sources[3], {9, 3}, "P3\n# KORV Labs.\n9 3\n255\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = folder + "header_" + std::to_string(&c - cases) + ".pnm";
        HostImage image{};
        makeSource(c.source, c.size, 1, &image);
        ASSERT_EQ(hostSaveImage(moduleEntries(), name.c_str(), c.variant.formatCode, c.variant.bitsPerPixel,
                                nullptr, &image),
                  Success);
        const Bytes file = fileBytes(name);
        EXPECT_EQ(std::string(file.begin(), file.begin() + std::min(file.size(), c.header.size())), c.header);
    }
}

// The dark pixmap's header maximum is 255, not its largest sample: a smaller one would have other
// readers stretch its samples.
TEST_F(RoundTripHeaders, ADarkPixmapCarriesTheMaximum255)
{
    const Size size{33, 4};
    HostImage image{};
    makeSource(sources[5], size, 4, &image);
    std::uint8_t largest = 0;
    for (const std::uint8_t sample : image.pixels) largest = std::max(largest, sample);
    ASSERT_EQ(largest, 59) << "the pattern has changed: the header below is its largest sample";
    const std::string name = folder + "dark_header.pnm";
    ASSERT_EQ(hostSaveImage(moduleEntries(), name.c_str(), BinaryPixmap, 24, nullptr, &image), Success);
    const Bytes file = fileBytes(name);
    const std::string header = "P6\n# KORV Labs.\n33 4\n255\n";
    EXPECT_EQ(std::string(file.begin(), file.begin() + std::min(file.size(), header.size())), header);
}

}  // namespace
