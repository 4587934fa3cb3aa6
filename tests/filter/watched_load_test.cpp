// The host's watch over a load whose file changed after fltInfo described it: the rows of another
// image must not reach the bitmap made for the description. The change happens at a known
// moment, the load's own open, through the host's stream table, so every run sees the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "abi/entries.h"
#include "abi/filter_codes.h"
#include "tests/support/host_streams_test.h"
#include "toolkit/host/watched_load.h"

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
// palette of the first strip can tell.
const RewriteCase rewriteCases[] = {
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

// Whether a first strip fits the description, by the depth described and the palette the strip
// came with: a palette exactly where the depth has one, and no more entries than it holds.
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
        EXPECT_EQ(stripFitsDescription(bitmap, info), c.fits);
        // Another size never fits.
        bitmap.width = 6;
        EXPECT_FALSE(stripFitsDescription(bitmap, info));
        bitmap.width = 5;
        bitmap.height = 2;
        EXPECT_FALSE(stripFitsDescription(bitmap, info));
    }
}

}  // namespace
