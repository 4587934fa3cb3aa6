/*
 * Checks the contract of the host's begin, strip and end conversion calls, and of the logged
 * wrappers that record them. ModuleSide plays the caller: begin fills its context, buffer, extra
 * value and flags, strips receive them by value, and end gets their addresses. Its odd starting
 * values make any write by a refused call visible. A ConversionLog serves both as recorder and as
 * a way to make a call answer something else or set a flag. Begin and strip get the log as a
 * parameter; end has none and uses the log of its conversion or the one set by setEndConvertLog.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert_fixture.h"
#include "tests/support/conversion_log.h"
#include "toolkit/host/host_convert.h"

namespace {

// What the module keeps between the calls, prefilled with values no call would give.
struct ModuleSide {
    std::uintptr_t context = 0x1234;
    void* buffer = reinterpret_cast<void*>(std::uintptr_t{0x5678});
    std::uintptr_t extra = 0x9ABC;
    // Begin merges into the flags instead of replacing them, so this starts with bits that must
    // survive.
    std::uint32_t flags = 0x3;
};

std::uintptr_t param(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// Fills every stored byte with 0x80, padding included, and sets no palette. A width of 3 gives
// rows of 4 bytes, so the fourth 0x80 is padding, which must not turn up in a converted strip.
std::unique_ptr<HostImage> grayImage(std::int32_t width, std::int32_t height)
{
    return makeImage(width, height, 8, {},
                     Bytes(static_cast<std::size_t>(hostRowStride(width, 8)) * height, 0x80));
}

// Compares with a freshly made ModuleSide, so it only holds for a side whose defaults the test has
// not changed.
void expectUntouched(const ModuleSide& side)
{
    const ModuleSide before;
    EXPECT_EQ(side.context, before.context);
    EXPECT_EQ(side.buffer, before.buffer);
    EXPECT_EQ(side.extra, before.extra);
    EXPECT_EQ(side.flags, before.flags);
}

// A strip is the target row rounded up to 4 bytes, times the rows. 10 pixels at 1 bit take 4
// bytes, and three rows 12. 33 pixels need 33 bits and so 8 bytes, 16 for two rows. 5 pixels at 24
// bits are 15 bytes, rounded to 16, so 32. The first case asks for 3 rows of a 2-row image: begin
// does not limit the strip to the image's height.
TEST(HostConvertLifecycle, BeginGivesAStripOfTheTargetStrideAndEndTakesItBack)
{
    struct Case {
        std::int32_t width;
        std::int32_t targetBits;
        std::int32_t rowsPerStrip;
        std::int32_t stripBytes;
    };
    const std::vector<Case> cases = {
        {10, 1, 3, 12}, {33, 1, 2, 16}, {5, 8, 2, 16}, {4, 8, 1, 4}, {5, 24, 2, 32}, {0, 8, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " pixels to " << c.targetBits << " bits, "
                                          << c.rowsPerStrip << " rows");
        auto image = grayImage(c.width, 2);
        HostBitmap* bitmap = &image->record.bitmap;
        ConversionLog log;
        ModuleSide side;
        // Asserted rather than expected, because the code below writes through the buffer that
        // begin hands out.
        ASSERT_EQ(loggedBeginConvert(bitmap, &side.context, c.targetBits, &side.flags, &side.buffer,
                                     c.rowsPerStrip, param(image.get()), param(&log), &side.extra),
                  Success);
        ASSERT_EQ(log.calls.size(), 1u);
        EXPECT_EQ(log.calls[0].stripBytes, c.stripBytes);
        EXPECT_NE(side.context, 0u);
        // Holds for width 0 too: a strip of 0 bytes still gets a buffer that is not null.
        ASSERT_NE(side.buffer, nullptr);
        EXPECT_EQ(side.extra, hostConvertExtraData);
        EXPECT_EQ(side.flags, 0x3u);
        // The whole strip is the module's to write: an undersized one shows under AddressSanitizer.
        std::memset(side.buffer, 0x5A, static_cast<std::size_t>(c.stripBytes));
        // Kept aside because end clears both variables, while its record must show the values as
        // they were on arrival.
        const std::uintptr_t context = side.context;
        void* const buffer = side.buffer;

        EXPECT_EQ(loggedEndConvert(bitmap, &side.context, &side.flags, &side.buffer, &side.extra), Success);
        EXPECT_EQ(side.context, 0u);
        EXPECT_EQ(side.buffer, nullptr);
        // End clears the context and the buffer but leaves the extra value as begin set it.
        EXPECT_EQ(side.extra, hostConvertExtraData);
        // End was given no log, yet its record must land in the one that begin received.
        ASSERT_EQ(log.calls.size(), 2u);
        EXPECT_EQ(log.calls[1].call, ConvertCall::End);
        EXPECT_EQ(log.calls[1].convertContext, context);
        EXPECT_EQ(log.calls[1].stripBuffer, buffer);
    }
}

// Each case spoils one argument of an otherwise valid begin. Only target depths 1, 8 and 24 are
// accepted in these tests, and both output pointers are required, so a refusal must come before
// anything is allocated or stored.
TEST(HostConvertLifecycle, BeginRefusesWithoutAllocatingOrWriting)
{
    struct Case {
        const char* name;
        bool withImage;
        std::int32_t imageBits;
        std::int32_t targetBits;
        std::int32_t rowsPerStrip;
        bool nullContext;
        bool nullBuffer;
    };
    const std::vector<Case> cases = {
        {"target depth 0", true, 8, 0, 2, false, false},
        {"target depth 2", true, 8, 2, 2, false, false},
        {"target depth 4", true, 8, 4, 2, false, false},
        {"target depth 16", true, 8, 16, 2, false, false},
        {"target depth 32", true, 8, 32, 2, false, false},
        {"no image", false, 8, 8, 2, false, false},
        {"image of depth 4", true, 4, 8, 2, false, false},
        {"no rows", true, 8, 8, 0, false, false},
        {"negative rows", true, 8, 8, -1, false, false},
        {"null convertContext", true, 8, 8, 2, true, false},
        {"null stripBuffer", true, 8, 8, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = grayImage(3, 2);
        // Changes only the depth the image claims; its pixels stay as 8-bit rows, which is enough
        // since begin must refuse before it reads them.
        image->bitsPerPixel = c.imageBits;
        ConversionLog log;
        // A flag the log would set on success. If a refused begin merged it, the flags would
        // become 0x103 and expectUntouched would fail.
        log.flagsToSet = 0x100;
        ModuleSide side;
        EXPECT_EQ(loggedBeginConvert(&image->record.bitmap, c.nullContext ? nullptr : &side.context,
                                     c.targetBits, &side.flags, c.nullBuffer ? nullptr : &side.buffer,
                                     c.rowsPerStrip, c.withImage ? param(image.get()) : 0, param(&log),
                                     &side.extra),
                  Failure);
        expectUntouched(side);
        // A refused call is recorded as well, with the answer given and a strip size of 0.
        ASSERT_EQ(log.calls.size(), 1u);
        EXPECT_EQ(log.calls[0].answer, Failure);
        EXPECT_EQ(log.calls[0].stripBytes, 0);
    }
}

TEST(HostConvertLifecycle, BeginAnswersTheLogsAnswerWithoutAllocatingOrWriting)
{
    // Everything but Success makes begin stop, including 0 and the positive 2, and the caller gets
    // that very value back.
    for (std::int32_t answer : std::vector<std::int32_t>{0, 2, Failure, BitsMismatch, WriteFailed}) {
        SCOPED_TRACE(answer);
        auto image = grayImage(3, 2);
        ConversionLog log;
        log.beginAnswer = answer;
        // Would show in the flags if the merge happened before the log's answer was looked at.
        log.flagsToSet = 0x100;
        ModuleSide side;
        EXPECT_EQ(loggedBeginConvert(&image->record.bitmap, &side.context, 8, &side.flags, &side.buffer,
                                     2, param(image.get()), param(&log), &side.extra),
                  answer);
        expectUntouched(side);
        ASSERT_EQ(log.calls.size(), 1u);
        EXPECT_EQ(log.calls[0].answer, answer);
        EXPECT_EQ(log.calls[0].stripBytes, 0);
    }
}

// As the module calls it after a failed begin: with the zeros it started with, or with nothing.
TEST(HostConvertLifecycle, EndWithoutAConversionIsHarmlessAndRecordsIntoTheEndLog)
{
    auto image = grayImage(3, 2);
    HostBitmap* bitmap = &image->record.bitmap;
    ConversionLog log;
    // With context 0 there is no conversion from which end could learn its log, so the log is set
    // beforehand.
    setEndConvertLog(&log);
    std::uintptr_t context = 0;
    void* buffer = nullptr;
    std::uintptr_t extra = 0;
    std::uint32_t flags = 0x3;
    EXPECT_EQ(loggedEndConvert(bitmap, &context, &flags, &buffer, &extra), Success);
    EXPECT_EQ(context, 0u);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(extra, 0u);
    EXPECT_EQ(flags, 0x3u);
    // All four pointers may be null; the record then shows zeros, which is why the second record
    // has flags 0 and the first 0x3.
    EXPECT_EQ(loggedEndConvert(bitmap, nullptr, nullptr, nullptr, nullptr), Success);
    // Also needed for what follows: the log is a local variable and must not stay registered after
    // the test has returned.
    setEndConvertLog(nullptr);
    // With no log set, end still succeeds but leaves no record, so three calls give two records.
    EXPECT_EQ(loggedEndConvert(bitmap, &context, &flags, &buffer, &extra), Success);

    ASSERT_EQ(log.calls.size(), 2u);
    for (const ConvertCallRecord& record : log.calls) {
        EXPECT_EQ(record.call, ConvertCall::End);
        EXPECT_EQ(record.answer, Success);
        EXPECT_EQ(record.bitmap, bitmap);
        EXPECT_EQ(record.convertContext, 0u);
        EXPECT_EQ(record.stripBuffer, nullptr);
    }
    EXPECT_EQ(log.calls[0].convertFlags, 0x3u);
    EXPECT_EQ(log.calls[1].convertFlags, 0u);
}

TEST(HostConvertLifecycle, SuccessfulBeginMergesTheLogsFlagBit)
{
    struct Case {
        std::uint32_t given;
        std::uint32_t flagsToSet;
        std::uint32_t expected;
    };
    // The bits are combined by OR, not added: 0x3 with 0x10 gives 0x13, but 0x10 with 0x10 stays
    // 0x10.
    const std::vector<Case> cases = {{0x0, 0x10, 0x10}, {0x3, 0x10, 0x13}, {0x10, 0x10, 0x10}, {0x5, 0x0, 0x5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.given << " | " << c.flagsToSet);
        auto image = grayImage(3, 2);
        HostBitmap* bitmap = &image->record.bitmap;
        ConversionLog log;
        log.flagsToSet = c.flagsToSet;
        ModuleSide side;
        side.flags = c.given;
        ASSERT_EQ(loggedBeginConvert(bitmap, &side.context, 8, &side.flags, &side.buffer, 2,
                                     param(image.get()), param(&log), &side.extra),
                  Success);
        EXPECT_EQ(side.flags, c.expected);
        // The strip gets the flags as begin left them, so its record must show the merged value
        // and not the one first given.
        EXPECT_EQ(loggedConvertStrip(bitmap, side.context, side.buffer, 0, 2, side.flags,
                                     param(image.get()), param(&log), side.extra),
                  Success);
        EXPECT_EQ(loggedEndConvert(bitmap, &side.context, &side.flags, &side.buffer, &side.extra), Success);
        ASSERT_EQ(log.calls.size(), 3u);
        EXPECT_EQ(log.calls[0].convertFlags, c.given);
        EXPECT_EQ(log.calls[0].convertFlagsAfter, c.expected);
        EXPECT_EQ(log.calls[1].convertFlags, c.expected);
    }
}

// Strips are numbered from 1 within a conversion, so 2 makes only the middle one answer
// ReadFailed, while 0 and 4 match none of the three. The answer is replaced after the conversion
// has been done: the strip holds its pixels even when a failure is returned, and later strips work
// as usual.
TEST(HostConvertLifecycle, StripWithTheLogsNumberAnswersTheLogsAnswerAfterFillingIt)
{
    struct Case {
        std::int32_t answerAtStrip;
        std::int32_t stripAnswer;
        std::vector<std::int32_t> answers;  // of strips 1, 2 and 3
    };
    const std::vector<Case> cases = {
        {0, Failure, {Success, Success, Success}},
        {1, 0, {0, Success, Success}},
        {2, ReadFailed, {Success, ReadFailed, Success}},
        {3, 5, {Success, Success, 5}},
        {4, Failure, {Success, Success, Success}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answerAtStrip);
        auto image = grayImage(1, 3);
        HostBitmap* bitmap = &image->record.bitmap;
        ConversionLog log;
        log.answerAtStrip = c.answerAtStrip;
        log.stripAnswer = c.stripAnswer;
        ModuleSide side;
        ASSERT_EQ(loggedBeginConvert(bitmap, &side.context, 8, &side.flags, &side.buffer, 1,
                                     param(image.get()), param(&log), &side.extra),
                  Success);
        for (std::int32_t row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            // Refilled for each row, because the image's rows are all alike and the previous
            // strip's bytes would otherwise pass for this one's.
            std::memset(side.buffer, 0xCD, 4);
            EXPECT_EQ(loggedConvertStrip(bitmap, side.context, side.buffer, row, 1, side.flags,
                                         param(image.get()), param(&log), side.extra),
                      c.answers[static_cast<std::size_t>(row)]);
            const auto* bytes = static_cast<const std::uint8_t*>(side.buffer);
            // One gray pixel and three bytes of padding. The stored padding is 0x80, so the zeros
            // show that padding is written afresh and not copied from the source.
            EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0x80, 0, 0, 0}));
        }
        EXPECT_EQ(loggedEndConvert(bitmap, &side.context, &side.flags, &side.buffer, &side.extra), Success);
    }
}

// A strip must match its begin: the context and buffer it gave, and no more rows than it allowed.
// Begin allows 2 rows of 4 bytes here, so the buffer holds 8 bytes and a third row would run past
// its end.
TEST(HostConvertLifecycle, StripRefusesWhatBeginDidNotSetUp)
{
    struct Case {
        const char* name;
        bool zeroContext;
        bool otherBuffer;
        std::int32_t rowsPerStrip;
    };
    const std::vector<Case> cases = {
        {"context 0", true, false, 2},
        {"another buffer", false, true, 2},
        {"more rows than begin", false, false, 3},
        {"negative rows", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = grayImage(3, 4);
        HostBitmap* bitmap = &image->record.bitmap;
        ModuleSide side;
        // Calls the host functions directly with 0 for the log, so these refusals come from the
        // conversion itself and not from a wrapper.
        ASSERT_EQ(hostBeginConvert(bitmap, &side.context, 8, &side.flags, &side.buffer, 2,
                                   param(image.get()), 0, &side.extra),
                  Success);
        std::memset(side.buffer, 0xCD, 8);
        // At 16 bytes it has ample room for the 2 rows, so it is refused for being another buffer
        // and not for its size.
        Bytes other(16, 0xCD);
        EXPECT_EQ(hostConvertStrip(bitmap, c.zeroContext ? 0 : side.context,
                                   c.otherBuffer ? other.data() : side.buffer, 0, c.rowsPerStrip,
                                   side.flags, param(image.get()), 0, side.extra),
                  Failure);
        const auto* bytes = static_cast<const std::uint8_t*>(side.buffer);
        // Neither buffer may be touched: a refusal comes before the first byte is written.
        EXPECT_EQ(Bytes(bytes, bytes + 8), Bytes(8, 0xCD));
        EXPECT_EQ(other, Bytes(16, 0xCD));
        // A refused strip does not end the conversion; the context and buffer are still valid for
        // end.
        EXPECT_EQ(hostEndConvert(bitmap, &side.context, &side.flags, &side.buffer, &side.extra), Success);
    }
}

TEST(HostConvertLifecycle, LogRecordsEveryCallAsItArrived)
{
    auto image = grayImage(3, 3);
    HostBitmap* bitmap = &image->record.bitmap;
    ConversionLog log;
    log.flagsToSet = 0x20;
    // Starts from zeros so that the record of begin shows a clear difference between the values on
    // arrival and those after the call.
    std::uintptr_t context = 0;
    void* buffer = nullptr;
    std::uintptr_t extra = 0;
    std::uint32_t flags = 0x1;
    ASSERT_EQ(loggedBeginConvert(bitmap, &context, 24, &flags, &buffer, 2, param(image.get()),
                                 param(&log), &extra),
              Success);
    // Saved for comparison with the later records, since end sets both variables back to zero.
    const std::uintptr_t givenContext = context;
    void* const givenBuffer = buffer;
    EXPECT_EQ(loggedConvertStrip(bitmap, context, buffer, 0, 2, flags, param(image.get()), param(&log), extra),
              Success);
    // The last strip of a 3-row image has a single row. Fewer rows than begin was told are
    // allowed, unlike more.
    EXPECT_EQ(loggedConvertStrip(bitmap, context, buffer, 2, 1, flags, param(image.get()), param(&log), extra),
              Success);
    EXPECT_EQ(loggedEndConvert(bitmap, &context, &flags, &buffer, &extra), Success);

    ASSERT_EQ(log.calls.size(), 4u);
    const ConvertCallRecord& begin = log.calls[0];
    EXPECT_EQ(begin.call, ConvertCall::Begin);
    EXPECT_EQ(begin.answer, Success);
    EXPECT_EQ(begin.bitmap, bitmap);
    EXPECT_EQ(begin.bitsPerPixel, 24);
    EXPECT_EQ(begin.rowsPerStrip, 2);
    EXPECT_EQ(begin.convertFlags, 0x1u);
    EXPECT_EQ(begin.convertContext, 0u);
    EXPECT_EQ(begin.stripBuffer, nullptr);
    EXPECT_EQ(begin.extraData, 0u);
    // The given 0x1 with the log's 0x20; the strips and end below must all arrive with 0x21.
    EXPECT_EQ(begin.convertFlagsAfter, 0x21u);
    EXPECT_EQ(begin.convertContextAfter, givenContext);
    EXPECT_EQ(begin.stripBufferAfter, givenBuffer);
    EXPECT_EQ(begin.extraDataAfter, hostConvertExtraData);
    // 3 pixels at 24 bits are 9 bytes, padded to 12, for 2 rows.
    EXPECT_EQ(begin.stripBytes, 24);

    const std::int32_t firstRows[2] = {0, 2};
    const std::int32_t rowCounts[2] = {2, 1};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Record 0 belongs to begin, so the strips are records 1 and 2.
        const ConvertCallRecord& strip = log.calls[1 + i];
        EXPECT_EQ(strip.call, ConvertCall::Strip);
        EXPECT_EQ(strip.answer, Success);
        EXPECT_EQ(strip.bitmap, bitmap);
        EXPECT_EQ(strip.firstStoredRow, firstRows[i]);
        EXPECT_EQ(strip.rowsPerStrip, rowCounts[i]);
        EXPECT_EQ(strip.convertFlags, 0x21u);
        EXPECT_EQ(strip.convertContext, givenContext);
        EXPECT_EQ(strip.stripBuffer, givenBuffer);
        EXPECT_EQ(strip.extraData, hostConvertExtraData);
        // The size is recorded by begin alone, so it stays 0 here although these strips did write
        // rows.
        EXPECT_EQ(strip.stripBytes, 0);
    }

    const ConvertCallRecord& end = log.calls[3];
    EXPECT_EQ(end.call, ConvertCall::End);
    EXPECT_EQ(end.answer, Success);
    EXPECT_EQ(end.bitmap, bitmap);
    EXPECT_EQ(end.convertFlags, 0x21u);
    EXPECT_EQ(end.convertContext, givenContext);
    EXPECT_EQ(end.stripBuffer, givenBuffer);
    EXPECT_EQ(end.extraData, hostConvertExtraData);
    // End changes only the context and the buffer; the flags and the extra value leave as they
    // came.
    EXPECT_EQ(end.convertFlagsAfter, 0x21u);
    EXPECT_EQ(end.convertContextAfter, 0u);
    EXPECT_EQ(end.stripBufferAfter, nullptr);
    EXPECT_EQ(end.extraDataAfter, hostConvertExtraData);
}

}  // namespace
