/*
 * Checks pnmReadHeader through in-memory streams, from the bytes of a header to the fields it
 * leaves in a FilterState. The table test compares result, parsed numbers and derived sizes for
 * complete, cut-off, malformed and oversized headers. A second test inspects the recorded stream
 * calls and where the stream stands afterwards. The last one puts a failing read function between
 * the reader and the stream and moves the failure through the header one read at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "filter/protocol.h"
#include "pnm/codec.h"
#include "tests/support/host_streams_test.h"

namespace {

struct HeaderCase {
    const char* what;
    std::string bytes;
    std::int32_t result;
    // The numbers parsed are expected even when the read fails, as far as the reader got. A digit
    // that would pass 2147483647 is refused before it is stored, so 2147483648 leaves 214748364.
    std::int32_t formatCode, variant, width, height, maxValue;
    // The first three are derived only on success and stay 0 otherwise. headerLength counts the
    // bytes consumed, including a bad byte or the digit that overflowed: "P5 2147483648" stops at
    // 13. It stays 0 when the magic is cut short or does not begin with P.
    std::int32_t bitsPerPixel, colorCount, codecRowBytes, headerLength;
};

using std::string;
const string LF = "\n";
const string CR = "\r";

// The size limits follow from 32-bit arithmetic with 31 added to a row's bits for rounding. A row
// may thus have 2147483616 bits: 2147483616 pixels at 1 bit, 89478484 at 24, 134217726 at 16 or
// 44739242 at 48. The whole raster must fit too: 65536 pixels of 6 bytes make 393216 bytes a row,
// and 5461 rows give 2147352576, while 5462 pass 2147483647. Row bytes follow the raster's form: 8
// pixels of a binary bitmap take 1 byte, 3 of a plain one take 3.
const HeaderCase headerCases[] = {
    {"graymap with a comment", "P5" + LF + "# gray" + LF + "640 480" + LF + "255" + LF,
     Success, 105, 5, 640, 480, 255, 8, 256, 640, 22},
    {"ASCII bitmap ends after the height", "P1" + LF + "3 2" + LF + "0 1 0" + LF + "1 0 1" + LF,
     Success, 102, 1, 3, 2, 0, 1, 2, 3, 7},
    {"binary bitmap", "P4" + LF + "8 1" + LF + "\xAA", Success, 103, 4, 8, 1, 0, 1, 2, 1, 7},
    {"pixmap with leading zeros", "P6" + LF + "# c" + LF + "4 2" + LF + "015" + LF,
     Success, 107, 6, 4, 2, 15, 24, 0, 12, 15},
    {"bitmap: a third number is raster", "P1" + LF + "3 2 255" + LF,
     Success, 102, 1, 3, 2, 0, 1, 2, 3, 7},
    {"graymap: the same bytes give a maximum", "P2" + LF + "3 2 255" + LF,
     Success, 104, 2, 3, 2, 255, 8, 256, 3, 11},
    {"doubled blank skipped, one after the maximum", "P5 12  34 255 XY",
     Success, 105, 5, 12, 34, 255, 8, 256, 12, 14},
    {"CR LF: the CR ends the header", "P5" + CR + LF + "12 34" + CR + LF + "255" + CR + LF,
     Success, 105, 5, 12, 34, 255, 8, 256, 12, 15},
    {"a comment does not end a field", "P2" + LF + "1#x" + LF + "2 5 255" + LF,
     Success, 104, 2, 12, 5, 255, 8, 256, 12, 15},
    {"a CR inside a comment is part of it", "P5 1#a" + CR + "b" + LF + "2 3 255 ",
     Success, 105, 5, 12, 3, 255, 8, 256, 12, 17},
    {"a digit right after the magic", "P512 34 255 ", Success, 105, 5, 12, 34, 255, 8, 256, 12, 12},
    {"byte 255 separates", "P5\xff" "12\xff" "34\xff" "255\xff", Success, 105, 5, 12, 34, 255, 8, 256, 12, 13},
    {"ASCII pixmap", "P3 2 1 7 ", Success, 106, 3, 2, 1, 7, 24, 0, 6, 9},
    // A file that ends before the byte that ends its header has no header: the digits parsed by
    // then stay in the record, and no field is derived from them.
    {"just the magic", "P6", ReadFailed, 107, 6, 0, 0, 0, 0, 0, 0, 2},
    {"ends after the magic's separator", "P5" + LF, ReadFailed, 105, 5, 0, 0, 0, 0, 0, 0, 3},
    {"ends inside the width", "P5 640", ReadFailed, 105, 5, 640, 0, 0, 0, 0, 0, 6},
    {"ends inside the height", "P5" + LF + "12", ReadFailed, 105, 5, 12, 0, 0, 0, 0, 0, 5},
    {"ends after the height's separator", "P2 2 1 ", ReadFailed, 104, 2, 2, 1, 0, 0, 0, 0, 7},
    {"no separator after the maximum", "P5 2 1 255", ReadFailed, 105, 5, 2, 1, 255, 0, 0, 0, 10},
    {"bitmap: no separator after the height", "P1 3 2", ReadFailed, 102, 1, 3, 2, 0, 0, 0, 0, 6},
    {"binary bitmap: no separator after the height", "P4 8 1", ReadFailed, 103, 4, 8, 1, 0, 0, 0, 0, 6},
    {"ends inside a comment", "P5 12 # never closed", ReadFailed, 105, 5, 12, 0, 0, 0, 0, 0, 20},
    {"ends right after a comment", "P5 12 34 # c" + LF, ReadFailed, 105, 5, 12, 34, 0, 0, 0, 0, 13},
    {"a bitmap needs just one byte after the height", "P4 8 1" + LF, Success, 103, 4, 8, 1, 0, 1, 2, 1, 7},
    {"magic digit 7", "P7 1 1 255 ", BadFormat, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {"magic digit 0", "P0", BadFormat, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {"no P", "Q5 1 1 255 ", BadFormat, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"a lone P", "P", ReadFailed, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"empty file", "", ReadFailed, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"a letter between fields", "P5" + LF + "12 x", BadHeaderValue, 105, 5, 12, 0, 0, 0, 0, 0, 7},
    {"vertical tab is no separator", "P5 12\v34", BadHeaderValue, 105, 5, 12, 0, 0, 0, 0, 0, 6},
    {"form feed is no separator", "P2 12 34\f", BadHeaderValue, 104, 2, 12, 34, 0, 0, 0, 0, 9},
    // Numbers and sizes beyond 32 bits are refused before any size is derived.
    {"width passes 2147483647", "P5 2147483648 1 255 ", BadHeaderValue,
     105, 5, 214748364, 0, 0, 0, 0, 0, 13},
    {"height passes 2147483647", "P4 1 99999999999 ", BadHeaderValue,
     103, 4, 1, 999999999, 0, 0, 0, 0, 15},
    {"maximum passes 2147483647", "P6 1 1 2147483648 ", BadHeaderValue,
     107, 6, 1, 1, 214748364, 0, 0, 0, 17},
    {"largest 1-bit row that fits", "P1 2147483616 1 ", Success,
     102, 1, 2147483616, 1, 0, 1, 2, 2147483616, 16},
    {"1-bit row bits plus rounding overflow", "P4 2147483617 1 ", BadHeaderValue,
     103, 4, 2147483617, 1, 0, 0, 0, 0, 16},
    {"8-bit row bits overflow", "P5 268435453 1 255 ", BadHeaderValue,
     105, 5, 268435453, 1, 255, 0, 0, 0, 19},
    {"largest 24-bit image that fits", "P6 89478484 8 255 ", Success,
     107, 6, 89478484, 8, 255, 24, 0, 268435452, 18},
    {"24-bit image size overflows", "P6 89478484 9 255 ", BadHeaderValue,
     107, 6, 89478484, 9, 255, 0, 0, 0, 18},
    // A maximum of 256 to 65535: binary samples of two bytes, a graymap palette of 256 levels,
    // the host's depth as for any graymap or pixmap; the plain rasters keep their raw row.
    {"graymap maximum 256", "P5 3 2 256 ", Success, 105, 5, 3, 2, 256, 8, 256, 6, 11},
    {"16-bit plain graymap", "P2 2 2 65535 ", Success, 104, 2, 2, 2, 65535, 8, 256, 2, 13},
    {"16-bit pixmap", "P6 1 1 65535\n", Success, 107, 6, 1, 1, 65535, 24, 0, 6, 13},
    {"10-bit plain pixmap", "P3 5 1 1023 ", Success, 106, 3, 5, 1, 1023, 24, 0, 15, 12},
    {"maximum 65536", "P5 2 2 65536 ", BadHeaderValue, 105, 5, 2, 2, 65536, 0, 0, 0, 13},
    {"maximum 65536 in a pixmap", "P3 2 2 65536 ", BadHeaderValue, 106, 3, 2, 2, 65536, 0, 0, 0, 13},
    // The size rule counts two bytes per binary sample, and only the host's bits for plain ones.
    {"widest 16-bit graymap row", "P5 134217726 1 65535 ", Success,
     105, 5, 134217726, 1, 65535, 8, 256, 268435452, 21},
    {"16-bit graymap row bits overflow", "P5 134217727 1 256 ", BadHeaderValue,
     105, 5, 134217727, 1, 256, 0, 0, 0, 19},
    {"widest 16-bit pixmap row", "P6 44739242 1 65535 ", Success,
     107, 6, 44739242, 1, 65535, 24, 0, 268435452, 20},
    {"16-bit pixmap row bits overflow", "P6 44739243 1 65535 ", BadHeaderValue,
     107, 6, 44739243, 1, 65535, 0, 0, 0, 20},
    {"16-bit pixmap raster past 2^31 - 1, its 8-bit form not", "P6 65536 5462 65535 ", BadHeaderValue,
     107, 6, 65536, 5462, 65535, 0, 0, 0, 20},
    {"largest 16-bit pixmap raster", "P6 65536 5461 65535 ", Success,
     107, 6, 65536, 5461, 65535, 24, 0, 393216, 20},
    {"plain pixmap: the host's size rule only", "P3 44739243 1 65535 ", Success,
     106, 3, 44739243, 1, 65535, 24, 0, 134217729, 20},
};

class PnmReadHeader : public HostStreamsTest {};

// Each case gets a new stream and a zeroed state, so a field the reader leaves alone shows as 0.
TEST_F(PnmReadHeader, ReadsEveryHeaderAsTheGrammarFixesIt)
{
    for (const HeaderCase& c : headerCases) {
        SCOPED_TRACE(c.what);
        const std::int32_t handle = openFixture(c.bytes);
        FilterState state;
        std::memset(&state, 0, sizeof state);
        // Neither 0 nor the 1 a successful read sets, so a failed read that touched the page
        // number would show.
        state.pageNumber = 3;

        EXPECT_EQ(pnmReadHeader(handle, &state), c.result);
        EXPECT_EQ(state.formatCode, c.formatCode);
        EXPECT_EQ(state.variant, c.variant);
        EXPECT_EQ(state.width, c.width);
        EXPECT_EQ(state.height, c.height);
        EXPECT_EQ(state.maxValue, c.maxValue);
        EXPECT_EQ(state.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(state.colorCount, c.colorCount);
        EXPECT_EQ(state.codecRowBytes, c.codecRowBytes);
        EXPECT_EQ(state.headerLength, c.headerLength);
        const bool success = c.result == Success;
        // These are set only once the whole header is accepted; a refused size leaves them alone
        // although all its numbers were parsed.
        EXPECT_EQ(state.rowOrder, success ? 1 : 0);
        EXPECT_EQ(state.pageCount, success ? 1 : 0);
        EXPECT_EQ(state.pageNumber, success ? 1 : 3);
        EXPECT_EQ(state.order, 0);
        // Fields the reader never writes.
        EXPECT_EQ(state.imageSize, 0);
        EXPECT_EQ(state.bytesPerLine, 0);
        EXPECT_EQ(state.rowsPerStrip, 0);
    }
}

TEST_F(PnmReadHeader, SeeksOnceThenReadsTheMagicAndSingleBytesUpToTheRaster)
{
    const std::int32_t handle = openFixture("P5 12  34 255 \x20\x0A raster");
    // Starts the stream in the middle of the header, so the read succeeds only if the reader seeks
    // back to the start itself.
    positionMemoryStream(&streams, handle, 9);
    FilterState state;
    std::memset(&state, 0, sizeof state);
    ASSERT_EQ(pnmReadHeader(handle, &state), Success);

    // One seek and one read of the two magic bytes, then one read for each of the 12 bytes from
    // the first blank to the one after 255.
    ASSERT_EQ(streams.calls.size(), 2u + 12u);
    EXPECT_EQ(streams.calls[0].operation, StreamOperation::Seek);
    EXPECT_EQ(streams.calls[0].argument, 0);
    EXPECT_EQ(streams.calls[0].argument2, 0);
    EXPECT_EQ(streams.calls[1].operation, StreamOperation::Read);
    EXPECT_EQ(streams.calls[1].argument, 2);
    for (std::size_t i = 2; i < streams.calls.size(); ++i) {
        EXPECT_EQ(streams.calls[i].operation, StreamOperation::Read);
        // Reading single bytes keeps the stream from running past the header's end, which is known
        // only once the ending byte has been seen.
        EXPECT_EQ(streams.calls[i].argument, 1);
        EXPECT_EQ(streams.calls[i].handle, handle);
    }
    // The stream stands right behind the byte that ended the header: the raster's first byte,
    // a blank, is the next one read.
    char next = 0;
    EXPECT_EQ(streamRead(handle, &next, 1), 1);
    EXPECT_EQ(next, ' ');
}

// A stream that answers -1, as a read error does, from the read with a given number on.
struct ErringReads {
    // The stream's real read function and the user value that belongs to it, kept so that reads
    // before the failure can be passed on.
    StreamReadFunction read;
    std::uintptr_t readUserValue;
    // Reads asked for so far, the failed ones included.
    std::int32_t reads;
    std::int32_t failFrom;
};

std::int32_t erringRead(std::int32_t handle, void* buffer, std::int32_t count, std::uintptr_t user)
{
    auto* erring = reinterpret_cast<ErringReads*>(user);
    // Counted before the comparison, so reads are numbered from 1: with failFrom 2 the magic is
    // read and the next byte fails.
    if (++erring->reads >= erring->failFrom) return -1;
    // The real function must get its own user value, not the pointer to this record.
    return erring->read(handle, buffer, count, erring->readUserValue);
}

TEST_F(PnmReadHeader, AReadErrorAnywhereInTheHeaderIsAFailedRead)
{
    const string header = "P5 # c" + LF + "12 34 255" + LF;
    // Read 1 is the magic; then one read per header byte.
    const auto reads = static_cast<std::int32_t>(1 + header.size() - 2);
    // The header has 17 bytes, so reads is 16 and failFrom runs from 2 to 17. The last round is
    // the control: no read reaches 17, and the header must succeed.
    for (std::int32_t failFrom = 2; failFrom <= reads + 1; ++failFrom) {
        SCOPED_TRACE("reads fail from read " + std::to_string(failFrom));
        ErringReads erring{host.streams.readFunction, host.streams.readUserValue, 0, failFrom};
        // A copy, so the fixture's own host keeps its working read function for the next round to
        // wrap.
        RuntimeContext erringHost = host;
        erringHost.streams.readFunction = erringRead;
        erringHost.streams.readUserValue = reinterpret_cast<std::uintptr_t>(&erring);
        // The reader takes its streams from the imported settings, so the failing function must be
        // imported before the header is read.
        ASSERT_EQ(importHostSettings(&erringHost), 1);
        const std::int32_t handle = openFixture(header);
        FilterState state;
        std::memset(&state, 0, sizeof state);
        EXPECT_EQ(pnmReadHeader(handle, &state), failFrom <= reads ? ReadFailed : Success);
        // The reader must stop at the first failed read without trying again, and in the control
        // round must not read past the header: failFrom 5 gives 5 reads, 17 gives 16.
        EXPECT_EQ(erring.reads, std::min(failFrom, reads));
    }
}

}  // namespace
