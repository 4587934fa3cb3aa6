/*
 * Saves images from a fake host through the module's save entry and compares the written file byte
 * for byte, along with the size of each write. prepare() sets up the request and rows, the test
 * may then change the palette or make a callback or write fail, and hostCallSave() runs the save.
 * Pixmaps are written with a provisional header that is replaced after the last row, and several
 * tests depend on that order. The last test loads the saved files again and compares the pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/entries.h"
#include "filter/protocol.h"
#include "tests/support/save_fixture_test.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/protocol_check.h"

namespace {

using std::string;
using Rows = std::vector<std::vector<std::uint8_t>>;

class PnmWrite : public SaveFixtureTest {
protected:
    std::int32_t save(std::int32_t formatCode, std::int32_t bitsPerPixel, std::int32_t width,
                      std::int32_t height, Rows rows)
    {
        prepare(formatCode, bitsPerPixel, width, height, std::move(rows));
        streams.calls.clear();
        fake.streamCallsSeen = 0;
        return hostCallSave(fltSave, &request);
    }
    // The counts of every write after the first header's, in order.
    std::vector<std::int32_t> rowWriteSizes() const
    {
        std::vector<std::int32_t> sizes;
        // Only the very first write is skipped. A pixmap's second header is therefore still in the
        // list, as a last entry of 24 when width and height have one digit each: 3 bytes of magic,
        // 13 of comment, 4 of dimensions and 4 of maximum.
        bool headerSeen = false;
        for (const StreamCall& call : streams.calls) {
            if (call.operation != StreamOperation::Write) continue;
            if (headerSeen) sizes.push_back(call.argument);
            headerSeen = true;
        }
        return sizes;
    }
    // Reads the written file back through the module, as a host would load it.
    std::vector<std::vector<std::uint8_t>> loadBack(std::int32_t width, std::int32_t height,
                                                    std::int32_t bitsPerPixel)
    {
        // Lives only for this call. The strip callback finds it through callbackContext and
        // collects the rows in it, so they are copied out before returning.
        HostImage image{};
        EXPECT_TRUE(allocateHostImage(&image, width, height, bitsPerPixel));
        PageOptions pageOptions{};
        LoadRequest load{};
        load.fileName = fileName;
        load.bitmap = &image.record.bitmap;
        load.stripCallback = hostStripCallback;
        load.callbackContext = reinterpret_cast<std::uintptr_t>(&image);
        load.hostContext = &host;
        load.pageOptions = &pageOptions;
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // failed load the rows delivered so far are returned, and the caller's comparison fails as
        // well.
        EXPECT_EQ(hostCallLoad(fltLoad, &load), Success);
        std::vector<std::vector<std::uint8_t>> rows;
        for (const StripDelivery& delivery : image.deliveries) rows.push_back(delivery.bytes);
        return rows;
    }
};

TEST_F(PnmWrite, WritesEachVariantsHeaderAndRowsByteForByte)
{
    // The maximum is always written with three digits, so the provisional 000 and the final 255
    // have equal length and the rewrite leaves the rows in place. Files with zero bytes are built
    // with an explicit length, such as 36 for 24 header bytes and 12 samples, as the literal would
    // otherwise end at its first zero.
    const struct {
        const char* what;
        std::int32_t formatCode, bitsPerPixel, width, height;
        std::int32_t paletteEntries;  // gray entries i, i, i; 0: none
        Rows rows;
        string file;
        // Plain rows are written in pieces. For 7, 200, 13 the text "7 200 " goes out as 6 bytes
        // and "13 " as 3 more. A row one pixel wide can hold a number longer than its buffer: "200
        // " goes out as 4 bytes, and the end of the row then adds an empty write, hence {4, 0, 2}.
        std::vector<std::int32_t> rowWrites;
    } cases[] = {
        {"ASCII bitmap", AsciiBitmap, 1, 3, 2, 2, {{0xA0, 0, 0, 0}, {0x40, 0, 0, 0}},
         "P1\n# KORV Labs.\n3 2\n0 1 0 1 0 1 ", {6, 6}},
        {"binary bitmap, padding bits complemented", BinaryBitmap, 1, 10, 1, 2, {{0xF0, 0xC0, 0, 0}},
         "P4\n# KORV Labs.\n10 1\n\x0F\x3F", {2}},
        {"ASCII graymap flushed when the next sample does not fit", AsciiGraymap, 8, 3, 1, 256,
         {{7, 200, 13, 0}}, "P2\n# KORV Labs.\n3 1\n255\n7 200 13 ", {6, 3}},
        {"ASCII graymap of a 16-level palette", AsciiGraymap, 8, 2, 2, 16, {{1, 2, 0, 0}, {15, 0, 0, 0}},
         "P2\n# KORV Labs.\n2 2\n015\n1 2 15 0 ", {4, 3, 2}},
        {"binary graymap keeps its palette maximum", BinaryGraymap, 8, 3, 1, 16, {{1, 2, 3, 0}},
         "P5\n# KORV Labs.\n3 1\n015\n\x01\x02\x03", {3}},
        {"binary graymap: a sample above the maximum goes out unchanged", BinaryGraymap, 8, 2, 1, 16,
         {{200, 3, 0, 0}}, "P5\n# KORV Labs.\n2 1\n015\n\xC8\x03", {2}},
        {"ASCII pixmap, header rewritten with the maximum 255", AsciiPixmap, 24, 2, 1, 0,
         {{255, 0, 10, 7, 44, 9, 0, 0}}, "P3\n# KORV Labs.\n2 1\n255\n255 0 10 7 44 9 ", {6, 5, 5, 24}},
        {"binary pixmap", BinaryPixmap, 24, 2, 2, 0, {{255, 0, 0, 0, 255, 0, 0, 0}, {0, 0, 255, 10, 20, 30, 0, 0}},
         string("P6\n# KORV Labs.\n2 2\n255\n\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x0A\x14\x1E", 36), {6, 6, 24}},
        // The samples are the host's bytes on the scale 0 to 255, whatever the largest of them.
        {"binary pixmap whose largest sample is 168, padding byte left out", BinaryPixmap, 24, 2, 1, 0,
         {{10, 168, 30, 0, 99, 7, 0, 99}}, string("P6\n# KORV Labs.\n2 1\n255\n\x0A\xA8\x1E\x00\x63\x07", 30),
         {6, 24}},
        {"ASCII pixmap whose largest sample is 168", AsciiPixmap, 24, 1, 2, 0, {{168, 0, 9, 0}, {1, 2, 3, 0}},
         "P3\n# KORV Labs.\n1 2\n255\n168 0 9 1 2 3 ", {4, 2, 2, 2, 2, 2, 24}},
        {"an all-black pixmap", BinaryPixmap, 24, 1, 1, 0, {{0, 0, 0, 0}},
         string("P6\n# KORV Labs.\n1 1\n255\n\x00\x00\x00", 27), {3, 24}},
        {"a pixmap without rows gets its final header at once", BinaryPixmap, 24, 4, 0, 0, {},
         "P6\n# KORV Labs.\n4 0\n255\n", {}},
        {"an ASCII pixmap without rows", AsciiPixmap, 24, 4, 0, 0, {}, "P3\n# KORV Labs.\n4 0\n255\n", {}},
        {"a pixmap of rows without pixels", AsciiPixmap, 24, 0, 2, 0, {{0, 0, 0, 0}, {0, 0, 0, 0}},
         "P3\n# KORV Labs.\n0 2\n255\n", {0, 0, 24}},
        {"ASCII graymap one pixel wide", AsciiGraymap, 8, 1, 2, 256, {{200, 0, 0, 0}, {7, 0, 0, 0}},
         "P2\n# KORV Labs.\n1 2\n255\n200 7 ", {4, 0, 2}},
        {"ASCII pixmap one pixel wide", AsciiPixmap, 24, 1, 1, 0, {{255, 100, 7, 0}},
         "P3\n# KORV Labs.\n1 1\n255\n255 100 7 ", {4, 4, 2, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(c.formatCode, c.bitsPerPixel, c.width, c.height, c.rows);
        // A graymap's header maximum comes from the palette: 16 gray entries end at level 15 and
        // give 015, 256 give 255.
        if (c.paletteEntries > 0) setGrayPalette(c.paletteEntries);
        // Empties the log after prepare(), so that the first write found in it is the header; the
        // counter of calls seen goes back to zero together with the log.
        streams.calls.clear();
        fake.streamCallsSeen = 0;
        EXPECT_EQ(hostCallSave(fltSave, &request), Success);
        EXPECT_EQ(written(), c.file);
        EXPECT_EQ(rowWriteSizes(), c.rowWrites);
    }
}

// Looks at all three colour bytes of the counted entries. An all-black palette would lead to a
// maximum of 0, so 1 is written instead.
TEST_F(PnmWrite, TheGraymapMaximumIsTheLargestColourByteOfThePalette)
{
    const struct {
        const char* what;
        std::vector<PaletteEntry> palette;
        std::int32_t colorCount;  // what the bitmap reports
        const char* maximum;
    } cases[] = {
        {"a colour entry, the reserved byte left out", {{{0, 0, 0}, 0}, {{0, 0, 200}, 255}}, 2, "200"},
        {"no palette: samples are full-byte gray levels", {}, 0, "255"},
        {"a negative count: no palette", {{{9, 9, 9}, 0}}, -5, "255"},
        {"an all-black palette gets maximum 1", {{{0, 0, 0}, 0}, {{0, 0, 0}, 0}}, 2, "001"},
        {"a count beyond 256 reads the first 256", {{{0, 0, 0}, 0}, {{40, 1, 1}, 0}}, 300, "040"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(BinaryGraymap, 8, 1, 1, {{1, 0, 0, 0}});
        for (std::size_t i = 0; i < c.palette.size(); ++i) fake.bitmap.palette[i] = c.palette[i];
        // Set apart from the entries, since some cases report a count that does not match them: -5
        // means no palette, and 300 is cut to the 256 entries there are.
        fake.bitmap.bitmap.colorCount = c.colorCount;
        EXPECT_EQ(hostCallSave(fltSave, &request), Success);
        // The first 24 bytes are the whole header; the single sample after it is of no interest
        // here.
        EXPECT_EQ(written().substr(0, 24), string("P5\n# KORV Labs.\n1 1\n") + c.maximum + "\n");
    }
}

// The first header's maximum '000' is refused by every reader, so a file cut short is never taken
// for an image.
TEST_F(PnmWrite, APixmapThatStopsBeforeItsLastRowKeepsItsFirstHeader)
{
    const struct {
        std::int32_t formatCode;
        string file;
    } cases[] = {
        {BinaryPixmap, "P6\n# KORV Labs.\n1 2\n000\n\x05\x06\x07"},
        {AsciiPixmap, "P3\n# KORV Labs.\n1 2\n000\n5 6 7 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 2));
        prepare(c.formatCode, 24, 1, 2, {{5, 6, 7, 0}, {8, 9, 10, 0}});
        fake.converts = 0;
        // The second conversion is the second row's, so the first row is already in the file when
        // the host's callback answers 0. That answer comes back as the result of the save.
        fake.convertFailsAt = 2;
        fake.convertAnswer = 0;
        EXPECT_EQ(hostCallSave(fltSave, &request), 0);
        EXPECT_EQ(written(), c.file);
    }
}

TEST_F(PnmWrite, AFailedRewriteIsAWriteFailure)
{
    prepare(BinaryPixmap, 24, 1, 1, {{5, 6, 7, 0}});
    // Enough for the first header (24 bytes), the only row (3) and 10 bytes of the second header,
    // so it is the rewrite that fails and not an earlier write.
    streams.writeBudget = 24 + 3 + 10;
    EXPECT_EQ(hostCallSave(fltSave, &request), WriteFailed);
}

TEST_F(PnmWrite, EveryFileWrittenLoadsBackWithTheSamePixels)
{
    const struct {
        const char* what;
        std::int32_t formatCode, bitsPerPixel, width, height;
        // Compared with the loaded rows as they are, so padding bytes and unused bits must be 0
        // here, as the loader delivers them.
        Rows rows;
    } cases[] = {
        {"P1", AsciiBitmap, 1, 9, 2, {{0xA5, 0x80, 0, 0}, {0x3C, 0x00, 0, 0}}},
        {"P4", BinaryBitmap, 1, 8, 1, {{0x96, 0, 0, 0}}},
        {"P2", AsciiGraymap, 8, 3, 2, {{0, 128, 255, 0}, {1, 2, 3, 0}}},
        {"P5", BinaryGraymap, 8, 5, 1, {{9, 8, 7, 6, 5, 0, 0, 0}}},
        {"P3", AsciiPixmap, 24, 1, 2, {{1, 2, 3, 0}, {250, 251, 252, 0}}},
        {"P6", BinaryPixmap, 24, 2, 1, {{1, 2, 3, 4, 5, 6, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(c.formatCode, c.bitsPerPixel, c.width, c.height, c.rows);
        // Gives the graymaps a maximum of 255. With a lower one, the load would clamp the brighter
        // samples and the rows would differ.
        if (c.bitsPerPixel == 8) setGrayPalette(256);
        ASSERT_EQ(hostCallSave(fltSave, &request), Success);
        EXPECT_EQ(loadBack(c.width, c.height, c.bitsPerPixel), c.rows);
    }
}

}  // namespace
