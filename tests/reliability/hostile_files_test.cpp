// Files made to break PNM readers: numbers that overflow while they are parsed, row sizes that
// wrap, heights that would make a reader allocate by height, maxima out of range, endless headers,
// bytes 0 and 255 everywhere, files cut at every byte, ASCII rasters with huge numbers and stray
// characters. Each is described with fltInfo and loaded with fltLoad; each gets its exact result,
// and neither entry leaves a kernel block or a stream behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "abi/entries.h"
#include "abi/host_records.h"
#include "filter/protocol.h"
#include "tests/reliability/sample_files.h"
#include "tests/support/host_streams_test.h"
#include "tests/support/kernel_counters.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/kernel/imgkernel.h"
#include "toolkit/host/protocol_check.h"

namespace {

using reliability::Bytes;
using reliability::SampleFile;
using reliability::sampleFiles;
using reliability::wideSampleFiles;

constexpr std::int32_t unchecked = -1;

struct HostileFile {
    std::string name;
    std::string bytes;
    std::int32_t infoResult;
    // On a described file (unchecked: any value).
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t loadResult;
    // On a complete load: every row from the top, padding included.
    std::vector<Bytes> rows;
    // The host's callback answers 0 on this delivery (from 1; 0: never), and the load with it.
    std::int32_t stopAtDelivery = 0;
    // The load's buffers are legal but near the address space's size: the load may find no memory
    // for them and answer Failure instead.
    bool mayRunOutOfMemory = false;
};

void PrintTo(const HostileFile& file, std::ostream* out)
{
    *out << file.name;
}

std::string repeated(char byte, std::size_t count)
{
    return std::string(count, byte);
}

// The fixed cases, most with the variant they aim at in front.
std::vector<HostileFile> fixedCases()
{
    using std::string;
    const std::int32_t bad = BadHeaderValue;
    const string maximum = "2147483647";
    return {
        // Dimensions 0, 1, 2^31 - 1, 2^32 - 1 and more digits than fit.
        {"zero_by_zero", "P5 0 0 255\n", Success, 0, 0, 8, Success, {}},
        {"zero_width", "P5 0 3 255\n", Success, 0, 3, 8, Success, {{}, {}, {}}},
        {"zero_height", "P5 3 0 255\n", Success, 3, 0, 8, Success, {}},
        {"one_by_one", string("P5 1 1 255\n\x2A", 12), Success, 1, 1, 8, Success, {{0x2A, 0, 0, 0}}},
        {"width_2147483647", "P5 " + maximum + " 1 255\n", bad, 0, 0, 0, BadFormat, {}},
        {"height_2147483647_width_1", "P5 1 " + maximum + " 255\n\x01", bad, 0, 0, 0, BadFormat, {}},
        {"width_4294967295", "P5 4294967295 1 255\n", bad, 0, 0, 0, BadFormat, {}},
        {"height_4294967295", "P6 1 4294967295 255\n", bad, 0, 0, 0, BadFormat, {}},
        {"width_2147483648", "P4 2147483648 1\n", bad, 0, 0, 0, BadFormat, {}},
        {"width_of_20_digits", "P2 12345678901234567890 1 255\n0\n", bad, 0, 0, 0, BadFormat, {}},
        {"height_of_20_digits", "P1 1 99999999999999999999\n0\n", bad, 0, 0, 0, BadFormat, {}},
        // Heights of 2^31 - 1, and the largest legal ones of a one-pixel width: the load delivers
        // a row at a time and allocates nothing by height; the host stops it after a few rows.
        {"height_2147483647_width_0", "P5 0 " + maximum + " 255\n", Success, 0, 2147483647, 8, 0, {}, 3},
        {"P1_height_536870911", "P1 1 536870911\n0 1 0 1\n", Success, 1, 536870911, 1, 0, {}, 3},
        {"P2_height_536870911", "P2 1 536870911 255\n1 2 3 4\n", Success, 1, 536870911, 8, 0, {}, 3},
        {"P3_height_536870911", "P3 1 536870911 255\n1 2 3 4 5 6 7 8 9 10 11 12\n", Success, 1, 536870911, 24, 0,
         {}, 3},
        {"P4_height_536870911", string("P4 1 536870911\n\x80\x00\x80\x00", 19), Success, 1, 536870911, 1, 0, {}, 3},
        {"P5_height_536870911", "P5 1 536870911 255\n\x01\x02\x03\x04", Success, 1, 536870911, 8, 0, {}, 3},
        {"P6_height_536870911", "P6 1 536870911 255\n123456789ABC", Success, 1, 536870911, 24, 0, {}, 3},
        {"P5_height_536870912", "P5 1 536870912 255\n\x01", bad, 0, 0, 0, BadFormat, {}},
        // Widths whose row of bits plus 31 passes 2^31 - 1, in every variant, and the widest legal
        // rows, whose raster is missing.
        {"P1_width_2147483617", "P1 2147483617 1\n0\n", bad, 0, 0, 0, BadFormat, {}},
        {"P4_width_2147483617", "P4 2147483617 1\n\x00", bad, 0, 0, 0, BadFormat, {}},
        {"P2_width_268435453", "P2 268435453 1 255\n0\n", bad, 0, 0, 0, BadFormat, {}},
        {"P5_width_268435453", "P5 268435453 1 255\n\x00", bad, 0, 0, 0, BadFormat, {}},
        {"P3_width_89478485", "P3 89478485 1 255\n0 0 0\n", bad, 0, 0, 0, BadFormat, {}},
        {"P6_width_89478485", "P6 89478485 1 255\n\x00\x00\x00", bad, 0, 0, 0, BadFormat, {}},
        {"P3_width_1431655766", "P3 1431655766 1 255\n0 0 0\n", bad, 0, 0, 0, BadFormat, {}},
        {"P1_width_2147483616", "P1 2147483616 1\n0 1 0\n", Success, 2147483616, 1, 1, BadFormat, {}, 0, true},
        {"P4_width_2147483616", "P4 2147483616 1\n\xFF", Success, 2147483616, 1, 1, BadFormat, {}, 0, true},
        {"P5_width_268435452", "P5 268435452 1 255\n\x00", Success, 268435452, 1, 8, BadFormat, {}, 0, true},
        {"P6_width_89478484", "P6 89478484 1 255\n\x00", Success, 89478484, 1, 24, BadFormat, {}, 0, true},
        // Rows that fit but whose rows times height do not.
        {"P5_65536_by_32768", "P5 65536 32768 255\n", bad, 0, 0, 0, BadFormat, {}},
        {"P5_65536_by_32767", "P5 65536 32767 255\n\x00", Success, 65536, 32767, 8, BadFormat, {}},
        {"P6_65536_by_10923", "P6 65536 10923 255\n", bad, 0, 0, 0, BadFormat, {}},
        {"P4_2147483616_by_9", "P4 2147483616 9\n", bad, 0, 0, 0, BadFormat, {}},
        // The maximum: 0, 255, 256, 65535 and past 2^31 - 1. Samples above it are clamped to it.
        {"maximum_0", string("P5 2 1 0\n\x00\x07", 11), Success, 2, 1, 8, Success, {{0, 0, 0, 0}}},
        {"maximum_255", string("P5 2 1 255\n\xFF\x00", 13), Success, 2, 1, 8, Success, {{255, 0, 0, 0}}},
        {"maximum_3_samples_above", string("P5 4 1 3\n\x00\x03\x04\xFF", 13), Success, 4, 1, 8, Success,
         {{0, 3, 3, 3}}},
        {"P2_maximum_3_samples_above", "P2 3 1 3\n200 2 9\n", Success, 3, 1, 8, Success, {{3, 2, 3, 0}}},
        {"maximum_256", string("P5 1 1 256\n\x00\x01", 13), Success, 1, 1, 8, Success, {{1, 0, 0, 0}}},
        {"maximum_65535", string("P5 1 1 65535\n\x01\x01", 15), Success, 1, 1, 8, Success, {{1, 0, 0, 0}}},
        {"maximum_65536", "P5 1 1 65536\n\x00\x01", bad, 0, 0, 0, BadFormat, {}},
        // Two-byte samples: rows of twice the bytes, cut at odd counts; sizes at the edge of the
        // rule that counts two bytes per binary sample; plain samples past 65535 and the maximum.
        {"P5_16bit_one_byte_short", string("P5 2 1 65535\n\x00\x01\x02", 16), Success, 2, 1, 8, BadFormat, {}},
        {"P6_16bit_odd_byte_count", string("P6 1 1 65535\n\x01\x02\x03\x04\x05", 18), Success, 1, 1, 24,
         BadFormat, {}},
        {"P6_16bit_one_row_of_two", string("P6 1 2 300\n\x01\x02\x03\x04\x05\x06", 17), Success, 1, 2, 24,
         BadFormat, {}},
        {"P5_16bit_8bit_row_only", string("P5 4 1 1023\n\x01\x02\x03\x04", 16), Success, 4, 1, 8, BadFormat, {}},
        {"P5_16bit_width_134217727", "P5 134217727 1 65535\n\x00", bad, 0, 0, 0, BadFormat, {}},
        {"P5_16bit_width_134217726", "P5 134217726 1 65535\n\x00", Success, 134217726, 1, 8, BadFormat, {}, 0,
         true},
        {"P6_16bit_width_44739243", "P6 44739243 1 65535\n\x00", bad, 0, 0, 0, BadFormat, {}},
        {"P6_16bit_65536_by_5462", "P6 65536 5462 65535\n", bad, 0, 0, 0, BadFormat, {}},
        {"P6_16bit_65536_by_5461", "P6 65536 5461 65535\n\x00", Success, 65536, 5461, 24, BadFormat, {}},
        {"P2_16bit_huge_sample", "P2 2 1 65535\n99999999999999 7\n", Success, 2, 1, 8, Success, {{255, 0, 0, 0}}},
        {"P3_10bit_samples_above_maximum", "P3 1 1 1000\n2000 1000 500\n", Success, 1, 1, 24, Success,
         {{255, 255, 128, 0}}},
        {"P3_16bit_width_44739243", "P3 44739243 1 65535\n0 0 0\n", Success, 44739243, 1, 24, BadFormat, {}, 0,
         true},
        {"maximum_2147483648", "P6 1 1 2147483648\n\x00\x00\x00", bad, 0, 0, 0, BadFormat, {}},
        {"maximum_4294967296", "P2 1 1 4294967296\n0\n", bad, 0, 0, 0, BadFormat, {}},
        // Header tokens: over-long, or not numbers at all.
        {"width_of_5000_digits", "P5 " + repeated('9', 5000) + " 1 255\n", bad, 0, 0, 0, BadFormat, {}},
        {"width_of_5000_zeros", "P5 " + repeated('0', 5000) + "1 1 255\n\x2A", Success, 1, 1, 8, Success,
         {{0x2A, 0, 0, 0}}},
        {"letters_for_width", "P5 abc 1 255\n", bad, 0, 0, 0, BadFormat, {}},
        {"minus_in_height", "P5 1 -1 255\n", bad, 0, 0, 0, BadFormat, {}},
        {"vertical_tab_separator", "P5\v1 1 255\n\x00", bad, 0, 0, 0, BadFormat, {}},
        {"byte_255_separates", string("P5\xFF" "1\xFF" "1\xFF" "255\xFF\x2A", 12), Success, 1, 1, 8, Success,
         {{0x2A, 0, 0, 0}}},
        {"P0", "P0 1 1 255\n", BadFormat, 0, 0, 0, BadFormat, {}},
        {"P7", "P7 1 1 255\n", BadFormat, 0, 0, 0, BadFormat, {}},
        {"lower_case_p", "p5 1 1 255\n\x00", BadFormat, 0, 0, 0, BadFormat, {}},
        {"empty_file", "", ReadFailed, 0, 0, 0, BadFormat, {}},
        // A header the file ends inside describes nothing, not an image of 0 rows.
        {"magic_only", "P6", ReadFailed, 0, 0, 0, BadFormat, {}},
        {"ends_inside_the_width", "P5 640", ReadFailed, 0, 0, 0, BadFormat, {}},
        {"ends_after_the_width", "P5 640\n", ReadFailed, 0, 0, 0, BadFormat, {}},
        {"ends_after_the_maximum", "P5 2 1 255", ReadFailed, 0, 0, 0, BadFormat, {}},
        {"P4_ends_after_the_height", "P4 8 1", ReadFailed, 0, 0, 0, BadFormat, {}},
        {"ends_inside_a_comment", "P5 2 1 # 255", ReadFailed, 0, 0, 0, BadFormat, {}},
        // Bytes 0 and 255 everywhere.
        {"zeros", repeated('\0', 4096), BadFormat, 0, 0, 0, BadFormat, {}},
        {"bytes_255", repeated('\xFF', 4096), BadFormat, 0, 0, 0, BadFormat, {}},
        {"P5_then_zeros", "P5" + repeated('\0', 4096), bad, 0, 0, 0, BadFormat, {}},
        {"P5_then_bytes_255", "P5" + repeated('\xFF', 4096), ReadFailed, 0, 0, 0, BadFormat, {}},
        {"P5_raster_of_zeros", "P5 3 2 255\n" + repeated('\0', 6), Success, 3, 2, 8, Success,
         {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"P5_raster_of_255", "P5 3 2 255\n" + repeated('\xFF', 6), Success, 3, 2, 8, Success,
         {{255, 255, 255, 0}, {255, 255, 255, 0}}},
        {"P4_raster_of_255", "P4 9 1\n" + repeated('\xFF', 2), Success, 9, 1, 1, Success, {{0, 0, 0, 0}}},
        {"P4_raster_of_zeros", "P4 9 1\n" + repeated('\0', 2), Success, 9, 1, 1, Success, {{255, 255, 0, 0}}},
        {"P2_raster_of_zeros", "P2 2 1 255\n" + repeated('\0', 64), Success, 2, 1, 8, BadFormat, {}},
        {"P3_raster_of_255", "P3 1 1 255\n" + repeated('\xFF', 64), Success, 1, 1, 24, BadFormat, {}},
        // A truncated raster is a failure, never an image of whatever the buffers held.
        {"P5_one_row_of_two", string("P5 3 2 255\n\x01\x02\x03", 14), Success, 3, 2, 8, BadFormat, {}},
        {"P6_one_byte_short", string("P6 1 1 255\n\x01\x02", 13), Success, 1, 1, 24, BadFormat, {}},
        {"P2_one_sample_short", "P2 3 1 255\n1 2\n", Success, 3, 1, 8, BadFormat, {}},
        {"P2_last_sample_unfinished", "P2 3 1 255\n1 2 3", Success, 3, 1, 8, BadFormat, {}},
        {"P1_one_pixel_short", "P1 3 1\n0 1\n", Success, 3, 1, 1, BadFormat, {}},
        // ASCII rasters: huge numbers saturate at 255 and are then clamped to the maximum; a
        // comment is a separator whatever it holds; a character that is neither digit, separator
        // nor "#" ends the raster; a bitmap skips them.
        {"P2_huge_sample", "P2 2 1 255\n99999999999999 7\n", Success, 2, 1, 8, Success, {{255, 7, 0, 0}}},
        {"P2_sample_of_a_million_digits", "P2 1 1 255\n" + repeated('9', 1000000) + "\n", Success, 1, 1, 8,
         Success, {{255, 0, 0, 0}}},
        {"P3_samples_past_a_byte", "P3 1 1 255\n256 300 4294967296\n", Success, 1, 1, 24, Success,
         {{255, 255, 255, 0}}},
        {"P2_huge_sample_under_maximum_100", "P2 2 1 100\n300 101\n", Success, 2, 1, 8, Success,
         {{100, 100, 0, 0}}},
        {"P2_comments_everywhere", "P2 2 2 255\n#\n1#a\n#b\n2\n# 3 4\n5 6#\n", Success, 2, 2, 8, Success,
         {{1, 2, 0, 0}, {5, 6, 0, 0}}},
        {"P3_comment_of_a_megabyte_in_a_row", "P3 1 1 255\n1 #" + repeated('9', 1 << 20) + "\n2 3\n", Success, 1,
         1, 24, Success, {{1, 2, 3, 0}}},
        {"P2_comment_without_end", "P2 2 1 255\n1 #2 3", Success, 2, 1, 8, BadFormat, {}},
        {"P1_comment_of_digits", "P1 3 1\n# 111\n0#1\n1 0\n", Success, 3, 1, 1, Success, {{0xA0, 0, 0, 0}}},
        {"P2_stray_letter", "P2 2 1 255\n12 x4\n", Success, 2, 1, 8, BadFormat, {}},
        {"P3_minus_sign", "P3 1 1 255\n1 2 -3\n", Success, 1, 1, 24, BadFormat, {}},
        {"P2_zero_byte_in_raster", string("P2 2 1 255\n1\0002\n", 15), Success, 2, 1, 8, BadFormat, {}},
        {"P1_stray_characters", "P1 3 1\n0a1b\x01\xFF" "0\n", Success, 3, 1, 1, Success, {{0xA0, 0, 0, 0}}},
        {"P1_digits_2_to_9", "P1 2 1\n2345678901\n", Success, 2, 1, 1, Success, {{0x80, 0, 0, 0}}},
        {"P1_width_0_text", "P1 0 2\nxyz\n", Success, 0, 2, 1, Success, {{}, {}}},
    };
}

// A megabyte of comment and a million-digit number: the header reader takes them a byte at a
// time, and a number's digits stop it as soon as the value passes 2^31 - 1.
std::vector<HostileFile> longHeaderCases()
{
    return {
        {"comment_of_a_megabyte", "P5 #" + repeated('x', 1 << 20) + "\n1 1 255\n\x09", Success, 1, 1, 8, Success,
         {{9, 0, 0, 0}}},
        {"unended_comment_of_a_megabyte", "P5 1 #" + repeated('x', 1 << 20), ReadFailed, 0, 0, 0, BadFormat, {}},
        {"width_of_a_million_digits", "P5 " + repeated('7', 1000000) + " 1 255\n", BadHeaderValue, 0, 0, 0,
         BadFormat, {}},
        {"width_of_a_million_zeros", "P5 " + repeated('0', 1000000) + "2 1 255\n\x05\x06", Success, 2, 1, 8,
         Success, {{5, 6, 0, 0}}},
    };
}

// Each sample file cut at every byte: cut inside its header, the file has none; cut inside its
// raster, it is described and the load fails for want of raster.
std::vector<HostileFile> cutCases()
{
    std::vector<SampleFile> samples = sampleFiles();
    samples.insert(samples.end(), wideSampleFiles().begin(), wideSampleFiles().end());
    std::vector<HostileFile> cases;
    for (const SampleFile& sample : samples) {
        for (std::size_t length = 0; length < sample.bytes.size(); ++length) {
            HostileFile cut{std::string(sample.name) + "_cut_at_" + std::to_string(length),
                            sample.bytes.substr(0, length), Success, unchecked, unchecked, sample.bitsPerPixel,
                            BadFormat, {}};
            if (length < sample.headerLength) {
                cut.infoResult = ReadFailed;
            } else {
                cut.width = sample.width;
                cut.height = sample.height;
                if (length >= sample.completeAt) {
                    cut.loadResult = Success;
                    cut.rows = sample.rows;
                }
            }
            cases.push_back(cut);
        }
    }
    return cases;
}

std::vector<HostileFile> hostileFiles()
{
    std::vector<HostileFile> all = fixedCases();
    for (auto* more : {longHeaderCases, cutCases}) {
        std::vector<HostileFile> cases = more();
        all.insert(all.end(), cases.begin(), cases.end());
    }
    return all;
}

// What the host's side of a load saw: every row, at the stride the description gives, and the
// kernel's live blocks while the rows arrived.
struct ReceivedRows {
    std::int64_t stride = 0;
    std::int32_t stopAtDelivery = 0;
    std::int32_t deliveries = 0;
    std::int32_t liveBlocksBefore = 0;
    std::int32_t mostLiveBlocks = 0;
    std::map<std::int32_t, Bytes> rows;
};

std::int32_t receiveRows(std::uintptr_t callbackContext, HostBitmap*, void* stripBuffer, std::int32_t,
                         std::int32_t firstRow, std::int32_t rowCount, std::uintptr_t)
{
    auto* received = reinterpret_cast<ReceivedRows*>(callbackContext);
    ++received->deliveries;
    received->mostLiveBlocks = std::max(received->mostLiveBlocks, kernelCounters().liveBlocks);
    const auto* strip = static_cast<const std::uint8_t*>(stripBuffer);
    // Only the rows of small images are kept; a huge one is stopped after a few deliveries.
    if (received->stride <= 4096 && received->rows.size() < 4096) {
        for (std::int32_t i = 0; i < rowCount; ++i) {
            const std::uint8_t* row = strip + static_cast<std::size_t>(i * received->stride);
            received->rows[firstRow + i] = Bytes(row, row + received->stride);
        }
    }
    return received->deliveries == received->stopAtDelivery ? 0 : 1;
}

class HostileFiles : public HostStreamsTest, public testing::WithParamInterface<HostileFile> {
protected:
    void TearDown() override
    {
        kernelTestFillAllocations(-1);
        kernelTestFailAllocations(0, 0);
        HostStreamsTest::TearDown();
    }
};

TEST_P(HostileFiles, GetTheirResultAndLeaveNothingBehind)
{
    const HostileFile& file = GetParam();
    putMemoryFile(&streams, "hostile.pnm", file.bytes);
    const KernelCounters before = kernelCounters();

    // fltInfo on a handle the host opened itself.
    const std::int32_t handle = openMemoryFileDirectly(&streams, "hostile.pnm");
    ASSERT_NE(handle, -1);
    FileInfo fileInfo{};
    const std::int32_t described =
        hostDescribeOpenFile(FilterEntries{fltInfo, fltLoad, fltSave}, handle, &host, &fileInfo);
    EXPECT_EQ(described, file.infoResult);
    std::int64_t stride = 0;
    if (described == Success) {
        if (file.width != unchecked) {
            EXPECT_EQ(fileInfo.width, file.width);
        }
        if (file.height != unchecked) {
            EXPECT_EQ(fileInfo.height, file.height);
        }
        EXPECT_EQ(fileInfo.bitsPerPixel, file.bitsPerPixel);
        stride = hostRowStride(fileInfo.width, fileInfo.bitsPerPixel);
        EXPECT_EQ(fileInfo.imageSize, stride * fileInfo.height);
    }
    host.streams.closeFunction(handle, host.streams.closeUserValue);
    EXPECT_EQ(kernelCounters().liveBlocks, before.liveBlocks) << "fltInfo";

    // fltLoad, with every kernel block filled with 0xAB, so that a byte the loader did not
    // write shows in the rows.
    KernelBitmap bitmap{};
    bitmap.bitmap.width = fileInfo.width;
    bitmap.bitmap.height = fileInfo.height;
    ReceivedRows received;
    received.stride = stride;
    received.stopAtDelivery = file.stopAtDelivery;
    received.liveBlocksBefore = kernelCounters().liveBlocks;
    received.mostLiveBlocks = received.liveBlocksBefore;
    PageOptions pageOptions{};
    LoadRequest load{};
    load.fileName = "hostile.pnm";
    load.bitmap = &bitmap.bitmap;
    load.stripCallback = receiveRows;
    load.callbackContext = reinterpret_cast<std::uintptr_t>(&received);
    load.hostContext = &host;
    load.pageOptions = &pageOptions;
    streams.calls.clear();
    kernelTestFillAllocations(0xAB);
    const std::int32_t loaded = hostCallLoad(fltLoad, &load);
    kernelTestFillAllocations(-1);
    if (!(file.mayRunOutOfMemory && loaded == Failure)) {
        EXPECT_EQ(loaded, file.loadResult);
    }

    if (file.stopAtDelivery != 0) {
        EXPECT_EQ(received.deliveries, file.stopAtDelivery);
        // The strip and row buffers, nothing by height.
        EXPECT_LE(received.mostLiveBlocks - received.liveBlocksBefore, 2);
    }
    if (loaded == Success) {
        ASSERT_EQ(received.deliveries, fileInfo.height);
        ASSERT_EQ(received.rows.size(), file.rows.size());
        for (std::size_t y = 0; y < file.rows.size(); ++y) {
            EXPECT_EQ(received.rows[static_cast<std::int32_t>(y)], file.rows[y]) << "row " << y;
        }
    }

    std::map<std::int32_t, int> closes;
    for (const StreamCall& call : streams.calls) {
        if (call.operation == StreamOperation::Open && call.handle != -1) closes[call.handle] += 0;
        if (call.operation == StreamOperation::Close) closes[call.handle] += 1;
    }
    for (const auto& [opened, count] : closes) EXPECT_EQ(count, 1) << "closes of handle " << opened;
    const KernelCounters after = kernelCounters();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "fltLoad";
    EXPECT_EQ(after.openHandles, before.openHandles);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, testing::ValuesIn(hostileFiles()),
                         [](const testing::TestParamInfo<HostileFile>& info) { return info.param.name; });

}  // namespace
