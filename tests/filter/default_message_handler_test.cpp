/*
 * Pins down what the default message handler answers to each code, and that the PNM codec's load
 * and save functions hand it the codes they do not treat themselves. The tests share one method: a
 * record is filled with a known pattern, the message is sent, and both the answer and the record
 * are compared, so a write in the wrong place shows. The palette message has a test of its own,
 * because its answer depends on the image's depth.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "filter/protocol.h"
#include "pnm/codec.h"

namespace {

// Written where a message's record is a single 32-bit value, to show whether the answer wrote it.
constexpr std::int32_t untouched = 0x5A5A5A5A;

// One message and what it must do: the answer and the first word left in the record.
struct Answer {
    std::int32_t code;
    std::int32_t result;
    std::int32_t valueAfter;  // the 32-bit record after the message (untouched when not written)
};

TEST(DefaultMessageHandler, AnswersEveryCodeAsTheProtocolSays)
{
    // -1, 0 and 19 have no message name here and are answered 0 without a write. ExtraDataFirst is
    // the one row whose record changes, to 1.
    const Answer answers[] = {
        {-1, 0, untouched},
        {0, 0, untouched},
        {LoadWorkSize, Success, untouched},
        {SaveWorkSize, Success, untouched},
        {ReadHeader, BadFormat, untouched},
        {SelectSaveFormat, BadFormat, untouched},
        {WriteHeader, BadFormat, untouched},
        {ReadStrip, BadFormat, untouched},
        {WriteStrip, BadFormat, untouched},
        {SaveExtraData, Success, untouched},
        {ExtraDataFirst, Success, 1},
        {EndLoad, Success, untouched},
        {EndSave, Success, untouched},
        {BeginLoad, Success, untouched},
        {BeginSave, Success, untouched},
        {BeginReadStrips, Success, untouched},
        {EndReadStrips, Success, untouched},
        {BeginWriteStrips, Success, untouched},
        {EndWriteStrips, Success, untouched},
        {19, 0, untouched},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.code);
        // Large enough for any record, so that a wrong write shows instead of corrupting.
        std::int32_t record[64];
        // Refilled for each code, so that a write by one message cannot pass for one by the next.
        for (std::int32_t& word : record) word = untouched;
        // The null context and the handle 7 are the same for all codes: the answers have to come
        // from the code alone.
        EXPECT_EQ(defaultMessageHandler(nullptr, a.code, 7, record), a.result);
        EXPECT_EQ(record[0], a.valueAfter);
        for (int i = 1; i < 64; ++i) EXPECT_EQ(record[i], untouched);
    }
}

TEST(DefaultMessageHandler, GivesNoPaletteAboveEightBitsAndRefusesPaletteImages)
{
    // The boundary lies between 8 and 9 bits. Above it the count becomes 0; at or below it the
    // message is refused and the 77 put in beforehand stays.
    const struct {
        std::int32_t bitsPerPixel;
        std::int32_t result;
        std::int32_t countAfter;
    } cases[] = {{24, Success, 0}, {9, Success, 0}, {8, BadFormat, 77}, {1, BadFormat, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        FilterState state{};
        state.bitsPerPixel = c.bitsPerPixel;
        PaletteRequest request{};
        // The depth is in the state, which the handler reaches through the request.
        request.state = &state;
        request.count = 77;
        EXPECT_EQ(defaultMessageHandler(nullptr, GetPalette, 0, &request), c.result);
        EXPECT_EQ(request.count, c.countAfter);
    }
}

// A record that every message can take: the palette request's first word doubles as the 32-bit
// record of the work-size and ExtraDataFirst messages.
struct AnyRecord {
    FilterState state;
    PaletteRequest palette;
};

// The pattern goes in first, since it would overwrite the two fields set after it. 24 bits and a
// valid state pointer let GetPalette, which the save side passes on, take its Success branch.
void fillAnyRecord(AnyRecord* record)
{
    std::memset(record, 0x5A, sizeof *record);
    record->state.bitsPerPixel = 24;
    // Points into the record itself, so two filled records differ here; the comparison is
    // therefore of entries and count, not of the whole.
    record->palette.state = &record->state;
}

TEST(PnmMessageRouting, LeavesEveryCodeButItsOwnToTheDefault)
{
    const struct {
        MessageFunction function;
        const char* side;
        std::vector<std::int32_t> ownCodes;  // routed to the codec's handlers
    } sides[] = {{pnmLoadMessage, "load", {ReadHeader, ReadStrip, GetPalette}},
                 {pnmSaveMessage, "save", {SelectSaveFormat, WriteHeader, WriteStrip}}};
    for (const auto& side : sides) {
        // Runs one past the named codes on each side, so unknown codes must be passed on too.
        for (std::int32_t code = -1; code <= 19; ++code) {
            if (std::find(side.ownCodes.begin(), side.ownCodes.end(), code) != side.ownCodes.end()) continue;
            SCOPED_TRACE(std::string(side.side) + " side, code " + std::to_string(code));
            AnyRecord expected;
            AnyRecord routed;
            fillAnyRecord(&expected);
            fillAnyRecord(&routed);
            // The default's own answer serves as the expectation, on a separate record, so this
            // test needs no second table of answers.
            const std::int32_t answer = defaultMessageHandler(nullptr, code, 5, &expected.palette);
            EXPECT_EQ(side.function(nullptr, code, 5, &routed.palette), answer);
            EXPECT_EQ(std::memcmp(&routed.palette.entries, &expected.palette.entries,
                                  sizeof expected.palette.entries), 0);
            EXPECT_EQ(routed.palette.count, expected.palette.count);
        }
    }
}

}  // namespace
