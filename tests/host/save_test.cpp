#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert_fixture.h"
#include "abi/host_records.h"
#include "tests/support/conversion_log.h"
#include "toolkit/host/host_convert.h"
#include "toolkit/host/host_save.h"

namespace {

// What the stand-in module saw of the request, read at the host's byte offsets.
struct SeenRequest {
    const char* fileName;
    HostBitmap* bitmap;
    std::int32_t bitsPerPixel;
    std::int32_t formatCode;
    std::uint32_t saveFlags;
    std::uintptr_t convertParam1;
    std::uintptr_t convertParam2;
    BeginConvertFunction beginConvert;
    EndConvertFunction endConvert;
    ConvertStripFunction convertStrip;
    RuntimeContext* hostContext;
    // True when the two gaps between the fields read here hold nothing but zero bytes.
    bool reservedZero;
};

// A module as far as the host can tell: it converts every stored row, rowsPerStrip at a time,
// into `converted`, then answers `answer` (or the first conversion answer that was not Success).
struct FakeModule {
    // Must be positive: the strip loop advances by it and would never end on 0.
    std::int32_t rowsPerStrip;
    std::int32_t answer;
    std::int32_t calls;
    SeenRequest seen;
    // Strips are appended in the order they were converted, row padding included, so its size is
    // rows times stride.
    Bytes converted;
};

// Global because the save entry receives nothing but the request, which leaves no argument through
// which a test could hand it state.
FakeModule fake;

// Reads by numeric offset instead of by field name, so a shifted record layout shows up as a wrong
// value. The copy through memcpy is needed because offsets such as 0x69E are not multiples of
// four, and dereferencing a cast pointer there would be a misaligned access.
template <typename T>
T readAt(const SaveRequest* request, std::size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(request) + offset, sizeof value);
    return value;
}

// The range is half open: the byte at `from` is checked, the one at `to` is not, so `to` can be
// the offset of the next field.
bool zeroBetween(const SaveRequest* request, std::size_t from, std::size_t to)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(request);
    for (std::size_t i = from; i < to; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

std::int32_t fakeSaveEntry(SaveRequest* request)
{
    ++fake.calls;
    SeenRequest& seen = fake.seen;
    seen.fileName = readAt<const char*>(request, 0x000);
    seen.bitmap = readAt<HostBitmap*>(request, 0x004);
    seen.bitsPerPixel = readAt<std::int32_t>(request, 0x008);
    seen.formatCode = readAt<std::int32_t>(request, 0x00C);
    seen.saveFlags = readAt<std::uint32_t>(request, 0x010);
    seen.convertParam1 = readAt<std::uintptr_t>(request, 0x014);
    seen.convertParam2 = readAt<std::uintptr_t>(request, 0x018);
    seen.beginConvert = readAt<BeginConvertFunction>(request, 0x69E);
    seen.endConvert = readAt<EndConvertFunction>(request, 0x6A2);
    seen.convertStrip = readAt<ConvertStripFunction>(request, 0x6A6);
    seen.hostContext = readAt<RuntimeContext*>(request, 0x77E);
    // With four-byte fields, the first gap starts right after convertParam2 (0x018 + 4) and the
    // second right after convertStrip (0x6A6 + 4); they end where beginConvert and hostContext
    // start.
    seen.reservedZero = zeroBetween(request, 0x01C, 0x69E) && zeroBetween(request, 0x6AA, 0x77E);

    // Start at zero so that after a failed begin the end call passes on zeros, which the
    // failed-begin test looks for.
    std::uintptr_t context = 0;
    void* buffer = nullptr;
    std::uintptr_t extra = 0;
    std::uint32_t flags = 0;
    HostBitmap* bitmap = seen.bitmap;
    std::int32_t result = seen.beginConvert(bitmap, &context, seen.bitsPerPixel, &flags, &buffer,
                                            fake.rowsPerStrip, seen.convertParam1,
                                            seen.convertParam2, &extra);
    const std::size_t stride = static_cast<std::size_t>(hostRowStride(bitmap->width, seen.bitsPerPixel));
    // A failed begin skips the loop altogether, and a failed strip stops it with that answer kept
    // in result.
    for (std::int32_t row = 0; result == Success && row < bitmap->height; row += fake.rowsPerStrip) {
        // Asks for a full strip even when fewer rows remain: with 3 rows and 2 per strip, the
        // second call starts at row 2 and reaches one row past the height.
        result = seen.convertStrip(bitmap, context, buffer, row, fake.rowsPerStrip, flags,
                                   seen.convertParam1, seen.convertParam2, extra);
        // Keeps only rows that belong to the image, here min(2, 3 - 2) = 1 for the second strip.
        const std::int32_t rows = std::min(fake.rowsPerStrip, bitmap->height - row);
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        if (result == Success) fake.converted.insert(fake.converted.end(), bytes, bytes + stride * rows);
    }
    // Reached on success and failure alike, so each begin is paired with one end; its answer is
    // not looked at.
    seen.endConvert(bitmap, &context, &flags, &buffer, &extra);
    return result == Success ? fake.answer : result;
}

// Only the save entry is set, the one a save needs.
const FilterEntries fakeEntries{nullptr, nullptr, fakeSaveEntry};

// Replaces the whole record, since the call count and the converted bytes would otherwise carry
// over from the previous save.
void resetFake(std::int32_t rowsPerStrip, std::int32_t answer)
{
    fake = FakeModule{rowsPerStrip, answer, 0, SeenRequest{}, {}};
}

// 24 bits, 2 wide and 3 high, stored bottom row first.
std::unique_ptr<HostImage> bottomFirstImage()
{
    // Two pixels take 6 bytes, padded to a stride of 8. Each row pairs a gray with a different
    // pure colour, so swapped rows or channels change the result.
    auto image = makeImage(2, 3, 24, {},
                           {0x10, 0x10, 0x10, 0xFF, 0x00, 0x00, 0, 0,    // stored 0: the bottom row
                            0x20, 0x20, 0x20, 0x00, 0xFF, 0x00, 0, 0,    // stored 1
                            0x30, 0x30, 0x30, 0x00, 0x00, 0xFF, 0, 0});  // stored 2: the top row
    image->record.bitmap.rowOrder = bottomRowFirst;
    return image;
}

TEST(HostSave, RequestCarriesTheImageTheHostFunctionsAndTheArguments)
{
    resetFake(2, Success);
    auto image = bottomFirstImage();
    RuntimeContext hostContext{};
    const char* fileName = "saved.pgm";
    EXPECT_EQ(hostSaveImage(fakeEntries, fileName, BinaryGraymap, 8, &hostContext, image.get()), Success);
    ASSERT_EQ(fake.calls, 1);
    const SeenRequest& seen = fake.seen;
    // Compares the pointers, not the text: the module must get the caller's own string.
    EXPECT_EQ(seen.fileName, fileName);
    EXPECT_EQ(seen.bitmap, &image->record.bitmap);
    EXPECT_EQ(seen.bitsPerPixel, 8);
    EXPECT_EQ(seen.formatCode, BinaryGraymap);
    EXPECT_EQ(seen.saveFlags, 0u);
    EXPECT_EQ(seen.convertParam1, reinterpret_cast<std::uintptr_t>(image.get()));
    EXPECT_EQ(seen.convertParam2, 0u);
    EXPECT_EQ(seen.hostContext, &hostContext);
    EXPECT_TRUE(seen.reservedZero);
    // The module is handed the host's protocol checks, which forward to the host's own
    // functions; the request the host builds carries those.
    EXPECT_NE(seen.beginConvert, nullptr);
    EXPECT_NE(seen.endConvert, nullptr);
    EXPECT_NE(seen.convertStrip, nullptr);
    const SaveRequest built = hostSaveRequest(fileName, BinaryGraymap, 8, &hostContext, image.get());
    // Copied out first: the packed record's fields cannot be bound to references.
    const BeginConvertFunction builtBegin = built.beginConvert;
    const EndConvertFunction builtEnd = built.endConvert;
    const ConvertStripFunction builtStrip = built.convertStrip;
    EXPECT_EQ(builtBegin, &hostBeginConvert);
    EXPECT_EQ(builtEnd, &hostEndConvert);
    EXPECT_EQ(builtStrip, &hostConvertStrip);
}

TEST(HostSave, ConvertsEveryStoredRowForTheModuleInStorageOrder)
{
    resetFake(2, Success);
    auto image = bottomFirstImage();
    ConversionLog log;
    EXPECT_EQ(hostSaveLogged(fakeEntries, "saved.pgm", BinaryGraymap, 8, nullptr, image.get(), &log),
              Success);
    // Grays of 0x10, red (76), 0x20, green (150), 0x30, blue (29).
    EXPECT_EQ(fake.converted, (Bytes{0x10, 0x4C, 0, 0, 0x20, 0x96, 0, 0, 0x30, 0x1D, 0, 0}));
    // Three rows at two per strip make two strips, starting at rows 0 and 2, between one begin and
    // one end.
    ASSERT_EQ(log.calls.size(), 4u);
    EXPECT_EQ(log.calls[0].call, ConvertCall::Begin);
    EXPECT_EQ(log.calls[0].bitsPerPixel, 8);
    EXPECT_EQ(log.calls[0].rowsPerStrip, 2);
    EXPECT_EQ(log.calls[1].call, ConvertCall::Strip);
    EXPECT_EQ(log.calls[1].firstStoredRow, 0);
    EXPECT_EQ(log.calls[2].call, ConvertCall::Strip);
    EXPECT_EQ(log.calls[2].firstStoredRow, 2);
    EXPECT_EQ(log.calls[3].call, ConvertCall::End);
}

TEST(HostSave, AnswersTheModulesResultUnchanged)
{
    for (std::int32_t answer : std::vector<std::int32_t>{Success, Failure, 0, 2, WriteFailed, BitsMismatch}) {
        SCOPED_TRACE(answer);
        // Three rows per strip take the whole image in a single strip.
        resetFake(3, answer);
        auto image = bottomFirstImage();
        EXPECT_EQ(hostSaveImage(fakeEntries, "saved.ppm", BinaryPixmap, 24, nullptr, image.get()), answer);
        // 3 rows of stride 8, whatever the answer, because the module converts before it answers.
        EXPECT_EQ(fake.converted.size(), 24u);
    }
}

// The module calls end after a failed begin with the zeros it started with; the save's log
// records that end, and only for the time of the save.
TEST(HostSave, EndAfterAFailedBeginReachesTheSavesLog)
{
    resetFake(2, Success);
    auto image = bottomFirstImage();
    ConversionLog log;
    // Makes the logged begin fail, so the module sees BitsMismatch and asks for no strip.
    log.beginAnswer = BitsMismatch;
    EXPECT_EQ(hostSaveLogged(fakeEntries, "saved.pbm", BinaryBitmap, 1, nullptr, image.get(), &log),
              BitsMismatch);
    EXPECT_TRUE(fake.converted.empty());
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].call, ConvertCall::Begin);
    EXPECT_EQ(log.calls[0].answer, BitsMismatch);
    EXPECT_EQ(log.calls[1].call, ConvertCall::End);
    EXPECT_EQ(log.calls[1].convertContext, 0u);
    EXPECT_EQ(log.calls[1].stripBuffer, nullptr);
    EXPECT_EQ(log.calls[1].extraData, 0u);

    std::uintptr_t context = 0;
    void* buffer = nullptr;
    std::uintptr_t extra = 0;
    std::uint32_t flags = 0;
    // The save is over, so this direct call still succeeds but must leave the log at its two
    // entries.
    EXPECT_EQ(loggedEndConvert(&image->record.bitmap, &context, &flags, &buffer, &extra), Success);
    EXPECT_EQ(log.calls.size(), 2u);
}

}  // namespace
