// The host's watch over a load whose file changed after fltInfo described it: the rows of another
// image must not reach the bitmap made for the description. The change happens at a known
// moment, the load's own open, through the host's stream table, so every run sees the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "abi/entries.h"
#include "abi/filter_codes.h"
#include "tests/support/host_streams_test.h"
#include "toolkit/host/watched_load.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

// The file that the open numbered `rewriteAt` (counted from 1) finds in place of the old one.
struct RewriteOnOpen {
    HostStreams* streams;
    StreamOpenFunction open;
    int opens;
    int rewriteAt;
    std::string name;
    std::string bytes;
};

RewriteOnOpen* rewrite = nullptr;

std::int32_t rewritingOpen(const char* name, std::int32_t flags, std::int32_t mode, std::uintptr_t user)
{
    if (++rewrite->opens == rewrite->rewriteAt) putMemoryFile(rewrite->streams, rewrite->name, rewrite->bytes);
    return rewrite->open(name, flags, mode, user);
}

std::string withLength(std::string bytes, std::size_t length)
{
    bytes.resize(length, '\x11');
    return bytes;
}

std::string repeated(const std::string& piece, int times)
{
    std::string bytes;
    for (int i = 0; i < times; ++i) bytes += piece;
    return bytes;
}

struct RewriteCase {
    const char* label;
    std::string before;  // what fltInfo describes
    std::string after;   // what the load's open finds
    std::int32_t describedBits;
};

void PrintTo(const RewriteCase& c, std::ostream* os)
{
    *os << c.label;
}

// Each pair is of one width and height and of one file size, so that only the depth and the
// palette of the first strip, or its buffer, can tell. A graymap of maximum 1 and a bitmap both
// come with a palette of two entries: only the strip buffer, 8 bytes a row where the host copies
// 64, shows the bitmap's rows (the other way round, a buffer larger than the host's rows tells
// nothing).
const RewriteCase rewriteCases[] = {
    {"GraymapBecomesBitmap", std::string("P5\n64 2\n1\n") + std::string(128, '\x01'),
     withLength(std::string("P4\n64 2\n") + std::string(16, '\x0f'), 138), 8},
    {"PlainGraymapBecomesPlainBitmap", std::string("P2\n64 2\n1\n") + repeated("1 0 ", 64),
     withLength(std::string("P1\n64 2\n") + std::string(128, '1'), 266), 8},
    {"PixmapBecomesGraymap", std::string("P6\n64 2\n255\n") + std::string(384, '\x40'),
     withLength(std::string("P5\n64 2\n255\n") + std::string(128, '\x20'), 396), 24},
    {"GraymapBecomesPixmap", withLength(std::string("P5\n64 2\n255\n") + std::string(128, '\x20'), 396),
     std::string("P6\n64 2\n255\n") + std::string(384, '\x40'), 8},
    {"BitmapBecomesPixmap", withLength(std::string("P4\n64 2\n") + std::string(16, '\x0f'), 396),
     withLength(std::string("P6\n64 2\n255\n") + std::string(384, '\x40'), 396), 1},
};

class WatchedLoad : public HostStreamsTest, public testing::WithParamInterface<RewriteCase> {};

TEST_P(WatchedLoad, FileRewrittenBeforeTheLoadsOpenIsChangedWithNoRowCopied)
{
    const RewriteCase& c = GetParam();
    ASSERT_EQ(c.before.size(), c.after.size());
    putMemoryFile(&streams, "in.pnm", c.before);
    RewriteOnOpen onOpen{&streams, host.streams.openFunction, 0, 2, "in.pnm", c.after};
    rewrite = &onOpen;
    host.streams.openFunction = rewritingOpen;

    HostImage image{};
    const LoadOutcome outcome =
        hostLoadWatched(FilterEntries{fltInfo, fltLoad, fltSave}, "in.pnm", &host, &image, RowWatcher{});
    rewrite = nullptr;

    EXPECT_GE(onOpen.opens, 2);  // fltInfo's open, then the load's
    EXPECT_EQ(outcome.infoResult, Success);
    EXPECT_EQ(outcome.info.bitsPerPixel, c.describedBits);
    EXPECT_NE(outcome.loadResult, Success);
    EXPECT_TRUE(outcome.changedWhileRead);
    EXPECT_EQ(outcome.rowsReceived, 0);
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint8_t b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Files, WatchedLoad, testing::ValuesIn(rewriteCases),
                         [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.label); });

// Whether a strip fits the description, by the depth described and the palette the strip came
// with: a palette exactly where the depth has one, and no more entries than it holds. The strip
// buffer holds the rows at any depth here.
TEST(StripFitsDescription, ByDescribedDepthAndStripPalette)
{
    struct Case {
        std::int32_t describedBits;
        std::int32_t colorCount;
        bool fits;
    };
    const Case cases[] = {
        {1, 0, false}, {1, 1, true},   {1, 2, true},   {1, 3, false},  {1, 256, false},
        {8, 0, false}, {8, 2, true},   {8, 16, true},  {8, 256, true}, {8, 257, false},
        {24, 0, true}, {24, 2, false}, {24, 256, false},
    };
    void* strip = kernelAlloc(3 * 16);  // three rows of 5 pixels at 24 bits
    ASSERT_NE(strip, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.describedBits) + " bits described, strip with " +
                     std::to_string(c.colorCount) + " colours");
        FileInfo info{};
        info.width = 5;
        info.height = 3;
        info.bitsPerPixel = c.describedBits;
        HostBitmap bitmap{};
        bitmap.width = 5;
        bitmap.height = 3;
        bitmap.colorCount = c.colorCount;
        EXPECT_EQ(stripFitsDescription(bitmap, info, strip, 3), c.fits);
        // Another size never fits.
        bitmap.width = 6;
        EXPECT_FALSE(stripFitsDescription(bitmap, info, strip, 3));
        bitmap.width = 5;
        bitmap.height = 2;
        EXPECT_FALSE(stripFitsDescription(bitmap, info, strip, 3));
    }
    kernelFree(strip);
}

// Whether the strip buffer, a kernel block, holds the rows the host copies out of it: rowCount
// rows of the host's stride at the described depth, whatever the palette says.
TEST(StripFitsDescription, ByStripBufferAgainstTheRowsTheHostCopies)
{
    struct Case {
        const char* label;
        std::int32_t describedBits;
        std::int32_t width;
        std::int32_t rowCount;
        std::int32_t blockBytes;
        bool fits;
    };
    const Case cases[] = {
        {"graymap rows exactly", 8, 64, 2, 128, true},
        {"graymap rows less a byte", 8, 64, 2, 127, false},
        {"bitmap rows where graymap rows are described", 8, 64, 2, 16, false},
        {"room for more rows", 8, 64, 2, 256, true},
        {"a last strip of fewer rows than the buffer", 8, 64, 1, 128, true},
        {"bitmap rows exactly", 1, 64, 2, 16, true},
        {"bitmap rows less a byte", 1, 64, 2, 15, false},
        {"bitmap rows of a width past a byte", 1, 9, 2, 8, true},
        {"bitmap rows of a width past a byte, short", 1, 9, 2, 7, false},
        {"padded pixmap rows exactly", 24, 5, 3, 48, true},
        {"pixmap rows without their padding", 24, 5, 3, 45, false},
        {"rows of width 0 in a block of size 0", 8, 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileInfo info{};
        info.width = c.width;
        info.height = 3;
        info.bitsPerPixel = c.describedBits;
        HostBitmap bitmap{};
        bitmap.width = c.width;
        bitmap.height = 3;
        bitmap.colorCount = c.describedBits == 24 ? 0 : 2;
        void* strip = kernelAlloc(c.blockBytes);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(stripFitsDescription(bitmap, info, strip, c.rowCount), c.fits);
        kernelFree(strip);
    }
}

// A strip buffer that is no live kernel block is outside the contract: the kernel cannot say how
// much it holds, so no row is copied from it, however large it really is.
TEST(StripFitsDescription, BufferThatIsNoLiveKernelBlockNeverFits)
{
    FileInfo info{};
    info.width = 4;
    info.height = 1;
    info.bitsPerPixel = 8;
    HostBitmap bitmap{};
    bitmap.width = 4;
    bitmap.height = 1;
    bitmap.colorCount = 2;
    std::vector<std::uint8_t> hostMemory(4096);
    auto* block = static_cast<std::uint8_t*>(kernelAlloc(4096));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(stripFitsDescription(bitmap, info, block, 1));
    EXPECT_FALSE(stripFitsDescription(bitmap, info, block + 4, 1));  // inside a block
    EXPECT_FALSE(stripFitsDescription(bitmap, info, hostMemory.data(), 1));
    EXPECT_FALSE(stripFitsDescription(bitmap, info, nullptr, 1));
    kernelFree(block);
    EXPECT_FALSE(stripFitsDescription(bitmap, info, block, 1));  // freed
    // Not even for rows of width 0, which hold nothing to copy.
    info.width = 0;
    bitmap.width = 0;
    EXPECT_FALSE(stripFitsDescription(bitmap, info, hostMemory.data(), 1));
    EXPECT_FALSE(stripFitsDescription(bitmap, info, nullptr, 1));
}

}  // namespace
