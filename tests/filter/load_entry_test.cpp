/*
 * Runs the load driver as a host would and checks which messages it sends its codec, which strips
 * the host receives, which stream calls are made and what becomes of the host's bitmap. A
 * recording codec stands between the driver and the PNM codec: it notes each message, passes most
 * of them on, and can replace a few answers. A test prepares a file's content together with the
 * size of the host's bitmap, runs the load, then compares the logs. The recording codec's log and
 * switches are globals that SetUp resets once per test, so a test that loops over several loads
 * must clear sentMessages itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/driver.h"
#include "abi/entries.h"
#include "abi/stream_open.h"
#include "filter/protocol.h"
#include "pnm/codec.h"
#include "tests/runtime/context_test_support.h"
#include "tests/support/load_fixture_test.h"
#include "toolkit/host/protocol_check.h"

namespace {

using std::string;
using Codes = std::vector<std::int32_t>;

// The PNM codec with every message written down, and some answers replaceable, so that the
// driver's sequence and its branches show.
struct SentMessage {
    // In the order sent, these codes are the driver's sequence that the tests compare.
    std::int32_t code;
    std::int32_t handle;
    std::int32_t stripEndRow;  // strip messages only
};
std::vector<SentMessage> sentMessages;
std::int32_t rowsPerStripToSet = 0;   // set by the codec after ReadHeader; 0: PNM's own
// Anything but Success is given as the answer to GetPalette, and the PNM codec then never sees
// that message.
std::int32_t paletteAnswer = Success;
bool fakeStrips = false;              // ReadStrip answers Success without reading

// What record points to depends on the code: a StripRequest for the three strip messages, the
// FilterState for ReadHeader. It may be cast only after the code was looked at.
std::int32_t recordingCodec(void* context, std::int32_t code, std::int32_t handle, void* record)
{
    const bool strip = code == ReadStrip || code == BeginReadStrips || code == EndReadStrips;
    // Noted before the message is handled, so a message that fails is in the log too, with the end
    // row as the driver sent it.
    sentMessages.push_back(SentMessage{code, handle, strip ? static_cast<StripRequest*>(record)->stripEndRow : 0});
    if (code == GetPalette && paletteAnswer != Success) return paletteAnswer;
    if (code == ReadStrip && fakeStrips) return Success;
    const std::int32_t answer = pnmLoadMessage(context, code, handle, record);
    // Has to follow the PNM codec's own handling of the header, which would otherwise have the
    // last word on the strip size.
    if (code == ReadHeader && rowsPerStripToSet != 0) static_cast<FilterState*>(record)->rowsPerStrip = rowsPerStripToSet;
    return answer;
}

// The driver run with the recording codec, as the host calls an entry.
std::int32_t loadWithRecordingCodec(LoadRequest* request)
{
    // The host calls an entry with the request alone, so the codec is bound here.
    return runLoadEntry(request, recordingCodec);
}

Codes sentCodes()
{
    Codes codes;
    for (const SentMessage& message : sentMessages) codes.push_back(message.code);
    return codes;
}

// Adds to the load fixture the recording codec's reset and a check that each load gives back its
// blocks and files.
class LoadEntry : public LoadFixtureTest {
protected:
    void SetUp() override
    {
        LoadFixtureTest::SetUp();
        sentMessages.clear();
        rowsPerStripToSet = 0;
        paletteAnswer = Success;
        fakeStrips = false;
        // Creates the thread's context now if there is none. Its block outlives the load, and
        // created during the load it would look like a leak to expectBalanced.
        findThreadContext();
        blocksBefore = kernelCounters().liveBlocks;
    }
    void TearDown() override
    {
        // Ends any allocation failure that a test left switched on, before the fixture's own
        // clean-up runs.
        kernelTestFailAllocations(0, 0);
        LoadFixtureTest::TearDown();
    }
    // Goes through the host's checked call, so a driver that breaks the load protocol is stopped
    // in any of these tests.
    std::int32_t run() { return hostCallLoad(loadWithRecordingCodec, &request); }
    // Every load gives back what it took: its blocks, and every file it opened, closed once.
    void expectBalanced()
    {
        EXPECT_EQ(kernelCounters().liveBlocks, blocksBefore);
        std::vector<std::int32_t> opened;
        std::vector<std::int32_t> closed;
        for (const StreamCall& call : streams.calls) {
            // An open that failed has nothing to close and is left out, so a missing file compares
            // two empty lists.
            if (call.operation == StreamOperation::Open && call.result != -1) opened.push_back(call.result);
            if (call.operation == StreamOperation::Close) closed.push_back(call.handle);
        }
        // Compares the order as well: a handle never closed, closed twice or closed out of turn
        // makes the lists differ.
        EXPECT_EQ(opened, closed);
    }
    std::int32_t openedHandle() const
    {
        for (const StreamCall& call : streams.calls) {
            if (call.operation == StreamOperation::Open) return call.result;
        }
        // Tells a load that opened nothing from one whose open failed, which gives -1.
        return -2;
    }

    std::int32_t blocksBefore = 0;
};

// The messages of a load that succeeds. The two brackets around the strips are sent even when
// there are no strips.
const Codes fullSequence(std::int32_t strips)
{
    Codes codes{LoadWorkSize, BeginLoad, ReadHeader, GetPalette, BeginReadStrips};
    for (std::int32_t i = 0; i < strips; ++i) codes.push_back(ReadStrip);
    codes.push_back(EndReadStrips);
    codes.push_back(EndLoad);
    return codes;
}

TEST_F(LoadEntry, DeliversEachRowAsAStripWithItsFlags)
{
    prepare("P5\n2 3\n255\nabcdef", 2, 3, 8);
    // Values the driver has to replace before the first strip; the deliveries below show what the
    // bitmap held at each callback.
    image.record.bitmap.rowOrder = 77;
    image.record.bitmap.order = 55;
    EXPECT_EQ(run(), Success);

    EXPECT_EQ(sentCodes(), fullSequence(3));
    const std::int32_t handle = openedHandle();
    // The first two messages are sent before the file is open and carry 0; from ReadHeader on,
    // each carries the handle.
    for (std::size_t i = 2; i < sentMessages.size(); ++i) EXPECT_EQ(sentMessages[i].handle, handle);
    EXPECT_EQ(sentMessages[0].handle, 0);
    EXPECT_EQ(sentMessages[1].handle, 0);

    ASSERT_EQ(image.deliveries.size(), 3u);
    const std::int32_t expectedFlags[] = {7, 3, 11};
    for (std::int32_t i = 0; i < 3; ++i) {
        const StripDelivery& delivery = image.deliveries[static_cast<std::size_t>(i)];
        EXPECT_EQ(delivery.flags, expectedFlags[i]);
        EXPECT_EQ(delivery.firstRow, i);
        EXPECT_EQ(delivery.rowCount, 1);
        // The same buffer serves every strip, so a host that wants to keep a row must copy it
        // during the callback.
        EXPECT_EQ(delivery.stripBuffer, image.deliveries[0].stripBuffer);
        EXPECT_EQ(delivery.callbackUserData, 0xC0FFEEu);
        EXPECT_EQ(delivery.bitmapRowOrder, topRowFirst);
        EXPECT_EQ(delivery.bitmapOrder, 0);
        // Two bytes of pixels, padded to the 4-byte stride.
        EXPECT_EQ(delivery.bytes.size(), 4u);
    }
    EXPECT_EQ(image.deliveries[2].bytes, (std::vector<std::uint8_t>{'e', 'f', 0, 0}));
    EXPECT_EQ(image.record.bitmap.colorCount, 256);

    // Opened read-only with read permission, positioned once at the raster, closed at the end.
    const StreamCall& open = streams.calls.front();
    EXPECT_EQ(open.operation, StreamOperation::Open);
    EXPECT_EQ(open.argument, loadOpenFlags);
    EXPECT_EQ(open.argument2, loadOpenMode);
    std::vector<std::int32_t> seeks;
    for (const StreamCall& call : streams.calls) {
        EXPECT_TRUE(call.rightUserValue);
        if (call.operation == StreamOperation::Seek) seeks.push_back(call.argument);
    }
    // The start of the file, then the raster: the header lines take 3 + 4 + 4 = 11 bytes.
    EXPECT_EQ(seeks, (std::vector<std::int32_t>{0, 11}));
    EXPECT_EQ(streams.calls.back().operation, StreamOperation::Close);
    expectBalanced();
}

TEST_F(LoadEntry, ImageHeightsGiveTheirStripSequences)
{
    // A single row is first and last at once, which makes 15 (7 and 11 joined). A file without
    // rows succeeds with no delivery at all.
    const struct {
        string file;
        std::int32_t height;
        std::vector<std::int32_t> flags;
    } cases[] = {
        {"P5 2 1 255 ab", 1, {15}},
        {"P5 2 0 255 ", 0, {}},
        {"P4 8 2 \x01\x02", 2, {7, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        sentMessages.clear();
        // The digit after the P gives the depth: a P4 file is 8 pixels of one bit, the P5 files
        // are 2 pixels of 8 bits.
        prepare(c.file, c.file[1] == '4' ? 8 : 2, c.height, c.file[1] == '4' ? 1 : 8);
        EXPECT_EQ(run(), Success);
        EXPECT_EQ(sentCodes(), fullSequence(c.height));
        std::vector<std::int32_t> flags;
        for (const StripDelivery& delivery : image.deliveries) flags.push_back(delivery.flags);
        EXPECT_EQ(flags, c.flags);
        expectBalanced();
    }
}

TEST_F(LoadEntry, ACodecsLargerStripsAreDeliveredWhole)
{
    prepare("P5 1 10 255 abcdefghij", 1, 10, 8);
    // 10 rows in strips of 4 make 4, 4 and 2.
    rowsPerStripToSet = 4;
    // The strips are answered without reading, so this test is about the row ranges and not the
    // bytes.
    fakeStrips = true;
    EXPECT_EQ(run(), Success);
    ASSERT_EQ(image.deliveries.size(), 3u);
    const struct {
        std::int32_t flags, firstRow, rowCount;
    } expected[] = {{7, 0, 4}, {3, 4, 4}, {11, 8, 2}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(image.deliveries[i].flags, expected[i].flags);
        EXPECT_EQ(image.deliveries[i].firstRow, expected[i].firstRow);
        EXPECT_EQ(image.deliveries[i].rowCount, expected[i].rowCount);
    }
    std::vector<std::int32_t> stripEnds;
    for (const SentMessage& message : sentMessages) {
        if (message.code == ReadStrip || message.code == BeginReadStrips || message.code == EndReadStrips) {
            stripEnds.push_back(message.stripEndRow);
        }
    }
    // BeginReadStrips carries 0, and each ReadStrip is 4 further on. The last one says 12 although
    // the image ends at row 10: the driver shortens the delivery to 2 rows, not the codec's
    // request, so a codec must expect an end row beyond the image.
    EXPECT_EQ(stripEnds, (std::vector<std::int32_t>{0, 4, 8, 12, 12}));
    expectBalanced();
}

TEST_F(LoadEntry, ACallbackThatStopsEndsTheLoadWithItsAnswer)
{
    prepare("P5 2 3 255 abcdef", 2, 3, 8);
    // The second of three strips is answered with 0, which stops the load and becomes its result.
    image.stopAtDelivery = 2;
    image.stopAnswer = 0;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(image.deliveries.size(), 2u);
    // After a stop EndReadStrips is left out, but EndLoad is still sent and the file is still
    // closed.
    EXPECT_EQ(sentCodes(), (Codes{LoadWorkSize, BeginLoad, ReadHeader, GetPalette, BeginReadStrips,
                                  ReadStrip, ReadStrip, EndLoad}));
    EXPECT_EQ(streams.calls.back().operation, StreamOperation::Close);
    expectBalanced();
}

TEST_F(LoadEntry, EveryCodecFailureIsABadFormat)
{
    const struct {
        const char* what;
        string file;
        // The codec's own code, here -3, does not reach the host: the load answers BadFormat.
        std::int32_t paletteAnswer;
        Codes codes;
        // Strips the host had received before the failure. With the short last row it already
        // holds row 0 when BadFormat arrives.
        std::size_t deliveries;
    } cases[] = {
        {"not a PNM file", "Q5 2 2 255 abcd", Success, {LoadWorkSize, BeginLoad, ReadHeader, EndLoad}, 0},
        {"a lone P", "P", Success, {LoadWorkSize, BeginLoad, ReadHeader, EndLoad}, 0},
        {"a header the file ends inside", "P5 2 2 255", Success, {LoadWorkSize, BeginLoad, ReadHeader, EndLoad}, 0},
        {"a palette refused", "P5 2 2 255 abcd", -3,
         {LoadWorkSize, BeginLoad, ReadHeader, GetPalette, EndLoad}, 0},
        {"a short last row", "P5 2 2 255 abc", Success,
         {LoadWorkSize, BeginLoad, ReadHeader, GetPalette, BeginReadStrips, ReadStrip, ReadStrip, EndLoad}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sentMessages.clear();
        paletteAnswer = c.paletteAnswer;
        prepare(c.file, 2, 2, 8);
        image.record.bitmap.rowOrder = 77;
        EXPECT_EQ(run(), BadFormat);
        EXPECT_EQ(sentCodes(), c.codes);
        EXPECT_EQ(image.deliveries.size(), c.deliveries);
        // The colour count stays 0 as long as no palette was accepted; in the last case the
        // palette was stored before the row failed.
        if (c.deliveries == 0) {
            EXPECT_EQ(image.record.bitmap.colorCount, 0);
        }
        EXPECT_EQ(streams.calls.back().operation, StreamOperation::Close);
        expectBalanced();
    }
}

// The host sized its bitmap from an earlier look at the file; a file of another size since (a
// writer replaced it) would deliver rows that do not fit. It is refused before its palette.
TEST_F(LoadEntry, AFileOfAnotherSizeThanTheHostsBitmapIsRefused)
{
    // One zero side still counts as a size: a bitmap of 2 x 0 refuses a file of 2 x 2. Smaller
    // files are refused as well, not only those that would overrun the bitmap.
    const struct {
        const char* what;
        string file;
        std::int32_t width, height;  // of the host's bitmap
    } cases[] = {
        {"a wider file", "P5 4 2 255 abcdefgh", 2, 2},
        {"a taller file", "P5 2 3 255 abcdef", 2, 2},
        {"a smaller file", "P5 1 1 255 a", 2, 2},
        {"a bitmap sized for no rows", "P5 2 2 255 abcd", 2, 0},
        {"a bitmap sized for no columns", "P5 2 2 255 abcd", 0, 2},
        {"a file without rows", "P5 2 0 255 ", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sentMessages.clear();
        prepare(c.file, c.width, c.height, 8);
        image.record.bitmap.rowOrder = 77;
        image.record.bitmap.order = 55;
        EXPECT_EQ(run(), BadFormat);
        // The size is compared right after the header, so neither the palette nor a strip is asked
        // for.
        EXPECT_EQ(sentCodes(), (Codes{LoadWorkSize, BeginLoad, ReadHeader, EndLoad}));
        EXPECT_TRUE(image.deliveries.empty());
        EXPECT_EQ(image.record.bitmap.colorCount, 0);
        // The refusal comes before the driver touches the bitmap, so both values are still the
        // ones set above.
        EXPECT_EQ(image.record.bitmap.rowOrder, 77);
        EXPECT_EQ(image.record.bitmap.order, 55);
        EXPECT_EQ(streams.calls.back().operation, StreamOperation::Close);
        expectBalanced();
    }
}

// A bitmap whose width and height are both 0 is not sized yet: it takes what the file holds.
TEST_F(LoadEntry, ABitmapNotSizedYetTakesTheFilesSize)
{
    // Both sides are 0 here, and all three rows of the file arrive.
    prepare("P5 2 3 255 abcdef", 0, 0, 8);
    EXPECT_EQ(run(), Success);
    EXPECT_EQ(sentCodes(), fullSequence(3));
    std::vector<std::int32_t> firstRows;
    for (const StripDelivery& delivery : image.deliveries) firstRows.push_back(delivery.firstRow);
    EXPECT_EQ(firstRows, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(image.record.bitmap.colorCount, 256);
    expectBalanced();
}

TEST_F(LoadEntry, AMissingFileIsAnOpenFailureBetweenTheBrackets)
{
    prepare("P5 2 2 255 abcd", 2, 2, 8);
    request.fileName = "missing.pnm";
    EXPECT_EQ(run(), OpenFailed);
    EXPECT_EQ(sentCodes(), (Codes{LoadWorkSize, BeginLoad, EndLoad}));
    // Nothing was opened, so EndLoad carries 0, and the one stream call is the open that failed.
    EXPECT_EQ(sentMessages.back().handle, 0);
    ASSERT_EQ(streams.calls.size(), 1u);
    expectBalanced();
}

TEST_F(LoadEntry, RefusesIncompleteRequestsBeforeAnyMessage)
{
    const struct {
        const char* what;
        // Takes one field away from a request that is otherwise complete.
        void (*spoil)(LoadRequest*);
        std::int32_t result;
    } cases[] = {
        {"no file name", [](LoadRequest* r) { r->fileName = nullptr; }, NoFileName},
        {"no bitmap", [](LoadRequest* r) { r->bitmap = nullptr; }, Failure},
        {"no callback", [](LoadRequest* r) { r->stripCallback = nullptr; }, Failure},
        {"no page options", [](LoadRequest* r) { r->pageOptions = nullptr; }, Failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sentMessages.clear();
        prepare("P5 2 2 255 abcd", 2, 2, 8);
        c.spoil(&request);
        EXPECT_EQ(run(), c.result);
        EXPECT_TRUE(sentMessages.empty());
        EXPECT_TRUE(streams.calls.empty());
        // A refused request still leaves the thread's context with the host's stream functions.
        EXPECT_EQ(findThreadContext()->streams.openFunction, host.streams.openFunction);
    }
}

TEST_F(LoadEntry, ABufferThatCannotBeHadFailsAfterThePaletteWasStored)
{
    // The strip buffer is the load's first block, the row buffer its second.
    for (std::int32_t failing = 0; failing < 2; ++failing) {
        SCOPED_TRACE(failing == 0 ? "strip buffer" : "row buffer");
        sentMessages.clear();
        prepare("P5 2 2 255 abcd", 2, 2, 8);
        image.record.bitmap.rowOrder = 77;
        // Lets that many allocations through and fails the next one: 0 hits the strip buffer, 1
        // the row buffer. It is set after prepare so that only blocks taken from here on are
        // counted.
        kernelTestFailAllocations(failing, 1);
        EXPECT_EQ(run(), Failure);
        kernelTestFailAllocations(0, 0);
        EXPECT_EQ(sentCodes(), (Codes{LoadWorkSize, BeginLoad, ReadHeader, GetPalette, EndLoad}));
        EXPECT_EQ(image.record.bitmap.colorCount, 256);
        // With the palette count already stored, this shows the order of steps: palette, then
        // buffers, then the bitmap's row order. When the row buffer fails, the balance below also
        // needs the strip buffer to have been freed.
        EXPECT_EQ(image.record.bitmap.rowOrder, 77);
        expectBalanced();
    }
}

TEST_F(LoadEntry, TheStripBufferStartsZeroed)
{
    // Whatever the heap held would otherwise show in the padding and past a bitmap's width.
    kernelTestFillAllocations(0xAB);
    const std::int32_t result = load("P1 3 1 0 1 0 ", 3, 1, 1);
    // Ends the filling before an expectation can leave the test.
    kernelTestFillAllocations(-1);
    EXPECT_EQ(result, Success);
    ASSERT_EQ(image.deliveries.size(), 1u);
    // The file's 0 1 0 comes out inverted as 1 0 1 from the top bit down: 1010 0000, or 0xA0. The
    // five bits past the width and the three padding bytes are 0, with no trace of 0xAB.
    EXPECT_EQ(image.deliveries[0].bytes, (std::vector<std::uint8_t>{0xA0, 0, 0, 0}));
}

}  // namespace
