/*
 * Drives the save path message by message: runSaveEntry is called with a codec that logs each
 * message and then hands it to the PNM codec, while a fake host conversion and in-memory streams
 * log their calls into the same list. A test prepares a request, arranges answers or failures,
 * calls run(), and compares the result, the event list, the file's bytes and the kernel's live
 * block count. The codec's replaceable answers and its log of strip rows are globals, so SetUp
 * resets them before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/driver.h"
#include "abi/entries.h"
#include "abi/stream_open.h"
#include "filter/protocol.h"
#include "pnm/codec.h"
#include "tests/runtime/context_test_support.h"
#include "tests/support/save_fixture_test.h"
#include "toolkit/host/protocol_check.h"

namespace {

using Events = std::vector<std::string>;
using Rows = std::vector<std::vector<std::uint8_t>>;

// The names are looked up by position, so their order must follow the numeric message codes 1 to
// 18. Slot 0 serves any code outside that range, which keeps an unknown message visible in the log
// as "?" and the index inside the array. A new message code needs both a name here and a higher
// bound.
const char* messageName(std::int32_t code)
{
    static const char* const names[] = {
        "?", "LoadWorkSize", "SaveWorkSize", "ReadHeader", "SelectSaveFormat", "WriteHeader",
        "ReadStrip", "WriteStrip", "GetPalette", "SaveExtraData", "ExtraDataFirst", "EndLoad",
        "EndSave", "BeginLoad", "BeginSave", "BeginReadStrips", "EndReadStrips",
        "BeginWriteStrips", "EndWriteStrips"};
    return code >= 1 && code <= 18 ? names[code] : names[0];
}

// The PNM codec with every message written into the test's log (EndSave with the handle it
// carried), and a few answers replaceable.
std::int32_t extraDataFirstFlag = -1;  // -1: the codec's own answer
// Replaces the flags the codec leaves in its state after SelectSaveFormat; 0 leaves them as the
// codec set them.
std::int32_t extraSaveFlagsToSet = 0;
std::vector<std::int32_t> stripEndRows;

// The event is noted before the message is handled, so a message that then fails still shows in
// the log. EndSave is told apart by its handle because a save that completes sends it while the
// file is open, and one that fails sends it with 0.
std::int32_t recordingCodec(void* context, std::int32_t code, std::int32_t handle, void* record)
{
    std::string event = messageName(code);
    if (code == EndSave) event += handle == 0 ? "(0)" : "(file)";
    noteEvent(currentConversion, event);
    if (code == WriteStrip) stripEndRows.push_back(static_cast<StripRequest*>(record)->stripEndRow);
    // Answered here without the codec seeing the message, so a flag of 0 or more stands in for its
    // answer entirely.
    if (code == ExtraDataFirst && extraDataFirstFlag >= 0) {
        *static_cast<std::int32_t*>(record) = extraDataFirstFlag;
        return Success;
    }
    const std::int32_t answer = pnmSaveMessage(context, code, handle, record);
    // Done after the codec has answered, so that nothing it writes to the state can undo the
    // replacement.
    if (code == SelectSaveFormat && extraSaveFlagsToSet != 0) {
        static_cast<SaveSelectRequest*>(record)->state->extraSaveFlags = extraSaveFlagsToSet;
    }
    return answer;
}

// The driver run with the recording codec, as the host calls an entry.
std::int32_t saveWithRecordingCodec(SaveRequest* request)
{
    return runSaveEntry(request, recordingCodec);
}

class SaveEntry : public SaveFixtureTest {
protected:
    void SetUp() override
    {
        SaveFixtureTest::SetUp();
        extraDataFirstFlag = -1;
        extraSaveFlagsToSet = 0;
        stripEndRows.clear();
        // Counted after the base fixture is set up, so blocks it already holds are not taken for
        // ones a save left behind.
        blocksBefore = kernelCounters().liveBlocks;
    }
    void TearDown() override
    {
        // Lifted before the base fixture cleans up, so that a test which ends early cannot leave
        // allocations failing there or in the next test.
        kernelTestFailAllocations(0, 0);
        SaveFixtureTest::TearDown();
    }
    // A 2-pixel-wide graymap of `height` rows whose row r holds r, r.
    void prepareGraymap(std::int32_t height)
    {
        Rows rows;
        // Two 8-bit pixels fill 2 bytes, and two zero bytes pad the stored row to 4. The padding
        // must not reach the file.
        for (std::int32_t r = 0; r < height; ++r) rows.push_back({std::uint8_t(r), std::uint8_t(r), 0, 0});
        prepare(BinaryGraymap, 8, 2, height, rows);
        setGrayPalette(256);
    }
    std::int32_t run() { return hostCallSave(saveWithRecordingCodec, &request); }

    std::int32_t blocksBefore = 0;
};

// The messages sent before any host function is called or any file opened. Every save whose
// request is complete begins with them, even one that is refused afterwards.
const Events beforeTheFile = {"SaveWorkSize", "BeginSave", "ExtraDataFirst", "SelectSaveFormat"};

// Takes the first list by value, so appending leaves the shared beforeTheFile as it was.
Events with(Events events, const Events& more)
{
    events.insert(events.end(), more.begin(), more.end());
    return events;
}

TEST_F(SaveEntry, ACompleteSaveRunsItsMessagesAndHostFunctionsInOrder)
{
    prepareGraymap(2);
    EXPECT_EQ(run(), Success);
    EXPECT_EQ(events, with(beforeTheFile, {"beginConvert", "open", "WriteHeader", "SaveExtraData",
                                           "BeginWriteStrips", "convertStrip", "WriteStrip",
                                           "convertStrip", "WriteStrip", "EndWriteStrips",
                                           "EndSave(file)", "close", "endConvert"}));
    // The length is given because the pixels contain zero bytes, which would end a plain literal
    // early: 24 bytes of header and 2 rows of 2 pixels make 28.
    EXPECT_EQ(written(), std::string("P5\n# KORV Labs.\n2 2\n255\n\x00\x00\x01\x01", 28));
    const StreamCall& open = streams.calls.front();
    EXPECT_EQ(open.argument, saveOpenFlags);
    EXPECT_EQ(open.argument2, saveOpenMode);
    for (const StreamCall& call : streams.calls) EXPECT_TRUE(call.rightUserValue);
    // endConvert receives three values, the second being the address of the fake's strip buffer.
    // After a refused beginConvert all three are zero instead, as a later test checks.
    EXPECT_EQ(fake.endValues, (std::vector<std::uintptr_t>{0xC0C0, reinterpret_cast<std::uintptr_t>(fake.strip.data()), 0xE0E0}));
    EXPECT_EQ(kernelCounters().liveBlocks, blocksBefore);
}

TEST_F(SaveEntry, ExtraDataGoesLastWhenTheCodecSaysSo)
{
    prepareGraymap(1);
    // With 0, SaveExtraData moves from just after WriteHeader to just after EndWriteStrips, still
    // ahead of EndSave.
    extraDataFirstFlag = 0;
    EXPECT_EQ(run(), Success);
    EXPECT_EQ(events, with(beforeTheFile, {"beginConvert", "open", "WriteHeader", "BeginWriteStrips",
                                           "convertStrip", "WriteStrip", "EndWriteStrips",
                                           "SaveExtraData", "EndSave(file)", "close", "endConvert"}));
}

TEST_F(SaveEntry, ABitmapStoredBottomFirstIsAskedForItsRowsFromTheLast)
{
    for (const std::int32_t rowOrder : {bottomRowFirst, topRowFirst}) {
        SCOPED_TRACE(rowOrder);
        fake.storedRowsAsked.clear();
        // prepareGraymap does not touch this list, so without the clear the second turn would find
        // 1, 2, 3, 1, 2, 3.
        stripEndRows.clear();
        prepareGraymap(3);
        fake.bitmap.bitmap.rowOrder = rowOrder;
        EXPECT_EQ(run(), Success);
        const std::vector<std::int32_t> expected =
            rowOrder == bottomRowFirst ? std::vector<std::int32_t>{2, 1, 0} : std::vector<std::int32_t>{0, 1, 2};
        EXPECT_EQ(fake.storedRowsAsked, expected);
        // The codec counts rows in file order, each strip ending one past its row, so its numbers
        // are the same for both stored orders; only the rows asked of the host are reversed.
        EXPECT_EQ(stripEndRows, (std::vector<std::int32_t>{1, 2, 3}));
        // The file's first row is the image's top row.
        EXPECT_EQ(written().substr(24, 2), rowOrder == bottomRowFirst ? "\x02\x02" : std::string("\x00\x00", 2));
    }
}

// The strip messages still come as a pair around no rows, and convertStrip is never called.
TEST_F(SaveEntry, AnImageOfHeightZeroGetsItsHeaderAlone)
{
    prepare(BinaryPixmap, 24, 3, 0, {});
    EXPECT_EQ(run(), Success);
    EXPECT_EQ(events, with(beforeTheFile, {"beginConvert", "open", "WriteHeader", "SaveExtraData",
                                           "BeginWriteStrips", "EndWriteStrips", "EndSave(file)",
                                           "close", "endConvert"}));
    // No row will follow to have the header written again: it carries its maximum at once.
    EXPECT_EQ(written(), "P6\n# KORV Labs.\n3 0\n255\n");
}

// The large sizes sit just past the signed 32-bit limit of 2147483647. A width of 268435453 at 8
// bits gives 2147483624 bits, which fits until 31 is added to round up to a whole 32-bit word. A
// width of 89478484 at 24 bits gives rows of 268435452 bytes, of which 8 fit and 9 do not. At two
// characters a pixel, 1073741824 pixels need 2147483648.
TEST_F(SaveEntry, RefusedSelectionsCreateNoFileAndCallNoHostFunction)
{
    const struct {
        const char* what;
        std::int32_t formatCode, bitsPerPixel, width, height;
    } cases[] = {
        {"format code 108", 108, 8, 2, 2},
        {"format code 101", 101, 8, 2, 2},
        {"8 bits as an ASCII bitmap", AsciiBitmap, 8, 2, 2},
        {"24 bits as an ASCII bitmap", AsciiBitmap, 24, 2, 2},
        {"8 bits as an ASCII pixmap", AsciiPixmap, 8, 2, 2},
        {"negative width", BinaryGraymap, 8, -1, 2},
        {"negative height", BinaryGraymap, 8, 2, -1},
        {"row bits beyond 32 bits", BinaryGraymap, 8, 268435453, 1},
        {"image size beyond 32 bits", BinaryPixmap, 24, 89478484, 9},
        {"ASCII bitmap text beyond 32 bits", AsciiBitmap, 1, 1073741824, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        prepare(c.formatCode, c.bitsPerPixel, c.width, c.height, {});
        setGrayPalette(256);
        EXPECT_EQ(run(), BitsMismatch);
        EXPECT_EQ(events, with(beforeTheFile, {"EndSave(0)"}));
        EXPECT_EQ(memoryFileBytes(streams, fileName), nullptr);
        EXPECT_EQ(kernelCounters().liveBlocks, blocksBefore);
    }
}

// After a failure the order is close, endConvert, EndSave(0), leaving out the close if nothing was
// opened; a complete save sends EndSave before the close. A refusal by the host's conversion is
// returned with its own value, such as -44 or 0. The header takes 24 bytes, so a write budget of 5
// fails in WriteHeader, while 25 lets the header through and fails at the first row.
TEST_F(SaveEntry, EachLaterFailureEndsTheSaveWithEverythingGivenBack)
{
    const struct {
        const char* what;
        void (*arrange)(SaveEntry*);
        std::int32_t result;
        Events after;  // the events after SelectSaveFormat
    } cases[] = {
        {"beginConvert refuses", [](SaveEntry* t) { t->fake.beginAnswer = -44; }, -44,
         {"beginConvert", "endConvert", "EndSave(0)"}},
        {"the open fails", [](SaveEntry* t) { t->streams.refuseOpens = true; }, OpenFailed,
         {"beginConvert", "open", "endConvert", "EndSave(0)"}},
        {"the header cannot be written", [](SaveEntry* t) { t->streams.writeBudget = 5; }, Failure,
         {"beginConvert", "open", "WriteHeader", "close", "endConvert", "EndSave(0)"}},
        {"the header's seek fails", [](SaveEntry* t) { t->streams.refuseSeeks = true; }, Failure,
         {"beginConvert", "open", "WriteHeader", "close", "endConvert", "EndSave(0)"}},
        {"convertStrip refuses the second row",
         [](SaveEntry* t) { t->fake.convertFailsAt = 2; t->fake.convertAnswer = 0; }, 0,
         {"beginConvert", "open", "WriteHeader", "SaveExtraData", "BeginWriteStrips", "convertStrip",
          "WriteStrip", "convertStrip", "close", "endConvert", "EndSave(0)"}},
        {"a row cannot be written", [](SaveEntry* t) { t->streams.writeBudget = 25; }, WriteFailed,
         {"beginConvert", "open", "WriteHeader", "SaveExtraData", "BeginWriteStrips", "convertStrip",
          "WriteStrip", "close", "endConvert", "EndSave(0)"}},
        // The file failed only at its close, after its EndSave: that is not sent again.
        {"the close fails after a complete save", [](SaveEntry* t) { t->streams.failCloseAt = 1; },
         WriteFailed,
         {"beginConvert", "open", "WriteHeader", "SaveExtraData", "BeginWriteStrips", "convertStrip",
          "WriteStrip", "convertStrip", "WriteStrip", "EndWriteStrips", "EndSave(file)", "close",
          "endConvert"}},
        {"the close fails after convertStrip refused: the first failure stands",
         [](SaveEntry* t) {
             t->fake.convertFailsAt = 2;
             t->fake.convertAnswer = 0;
             t->streams.failCloseAt = 1;
         },
         0,
         {"beginConvert", "open", "WriteHeader", "SaveExtraData", "BeginWriteStrips", "convertStrip",
          "WriteStrip", "convertStrip", "close", "endConvert", "EndSave(0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        // A fresh fake drops the last case's arranged answers, but also its links to the event log
        // and the streams, which have to be set again before the next run.
        fake = FakeConversion{};
        fake.events = &events;
        fake.streams = &streams;
        streams.calls.clear();
        streams.refuseOpens = false;
        streams.refuseSeeks = false;
        streams.writeBudget = -1;
        streams.failCloseAt = 0;
        prepareGraymap(2);
        // Comes after all the resets, which would otherwise undo the failure it arranges.
        c.arrange(this);
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(events, with(beforeTheFile, c.after));
        EXPECT_EQ(kernelCounters().liveBlocks, blocksBefore);
    }
    // The second row's refusal leaves the header and the first row in the file.
    streams.writeBudget = -1;
}

// A positive answer from beginConvert counts as a refusal just as a negative one does, and
// endConvert is called all the same.
TEST_F(SaveEntry, EndConvertAfterARefusedBeginGetsZeros)
{
    prepareGraymap(1);
    fake.beginAnswer = 3;
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(fake.endValues, (std::vector<std::uintptr_t>{0, 0, 0}));
}

// The file is not removed after the failure: 24 bytes of header and the first row's 2 pixels
// remain, 26 in all.
TEST_F(SaveEntry, AConversionsRefusalKeepsWhatWasWritten)
{
    prepareGraymap(2);
    fake.convertFailsAt = 2;
    fake.convertAnswer = 0;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(written(), std::string("P5\n# KORV Labs.\n2 2\n255\n\x00\x00", 26));
}

// The codec's flags are merged in before beginConvert, so 0x1 and 0x10 are seen there as 0x11.
// Flags the conversion adds show from the first strip on: 0x1 at the begin, then 0x41 once 0x40 is
// set. The three values seen are one for beginConvert and one for each of the two rows.
TEST_F(SaveEntry, MergesTheCodecsFlagsAndKeepsWhatTheConversionSet)
{
    const struct {
        std::uint32_t saveFlags, codecFlags, conversionFlags;
        std::uint32_t seenByBegin, seenByStrips;
    } cases[] = {{0x1, 0, 0x40, 0x1, 0x41}, {0x1, 0x10, 0, 0x11, 0x11}};
    for (const auto& c : cases) {
        fake.flagsSeen.clear();
        prepareGraymap(2);
        request.saveFlags = c.saveFlags;
        extraSaveFlagsToSet = static_cast<std::int32_t>(c.codecFlags);
        fake.flagsToSet = c.conversionFlags;
        EXPECT_EQ(run(), Success);
        EXPECT_EQ(fake.flagsSeen, (std::vector<std::uint32_t>{c.seenByBegin, c.seenByStrips, c.seenByStrips}));
        // The merged flags are left in the host's own request after the save.
        EXPECT_EQ(request.saveFlags, c.seenByStrips);
    }
}

TEST_F(SaveEntry, RefusesIncompleteRequestsBeforeAnyMessage)
{
    const struct {
        const char* what;
        void (*spoil)(SaveRequest*);
        std::int32_t result;
    } cases[] = {
        {"no file name", [](SaveRequest* r) { r->fileName = nullptr; }, NoFileName},
        {"no bitmap", [](SaveRequest* r) { r->bitmap = nullptr; }, Failure},
        {"no beginConvert", [](SaveRequest* r) { r->beginConvert = nullptr; }, Failure},
        {"no convertStrip", [](SaveRequest* r) { r->convertStrip = nullptr; }, Failure},
        {"no endConvert", [](SaveRequest* r) { r->endConvert = nullptr; }, Failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        prepareGraymap(1);
        // Spoiled only after prepareGraymap has filled the request in, so that just the one field
        // is missing.
        c.spoil(&request);
        EXPECT_EQ(run(), c.result);
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(streams.calls.empty());
        EXPECT_EQ(kernelCounters().liveBlocks, blocksBefore);
        // The host's stream table is in force even though the request was refused: it is imported
        // before the request's fields are checked.
        EXPECT_EQ(findThreadContext()->streams.writeFunction, host.streams.writeFunction);
    }
}

// The buffer is taken after SelectSaveFormat and before beginConvert, so a failure here owes the
// host no endConvert and only the codec is told of the end.
TEST_F(SaveEntry, ARowBufferThatCannotBeHadCallsNoHostFunction)
{
    prepareGraymap(1);
    kernelTestFailAllocations(0, 1);
    EXPECT_EQ(run(), Failure);
    kernelTestFailAllocations(0, 0);
    EXPECT_EQ(events, with(beforeTheFile, {"EndSave(0)"}));
}

}  // namespace
