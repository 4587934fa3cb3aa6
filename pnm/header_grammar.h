// The fields of a PNM header after its magic: width, height and (but for the bitmaps) the maximum
// sample value, as decimal numbers between separators. A comment, from "#" up to and including
// the next line feed, may stand anywhere, inside a number too, whose digits it leaves joined. A
// run of separators counts as one; the first separator after the last field ends the header.
// Fed one byte at a time, so that each reader keeps its own way of getting the bytes and of
// answering a header that breaks off.
#pragma once

#include <cstdint>

#include "pnm/separators.h"

// What one byte did.
enum class PnmHeaderStep : std::uint8_t {
    NeedMore,        // a separator that ends nothing, a byte of a comment
    Digit,           // a digit joined the field being read
    FieldComplete,   // a separator ended a field before the last one
    HeaderComplete,  // a separator ended the last field: the header's last byte
    BadByte,         // neither a digit nor a separator nor a "#" outside a comment
};

struct PnmHeaderParse {
    std::int64_t values[3];  // width, height, maximum: the digits read so far, saturated
    std::int64_t ceiling;    // where a value saturates
    std::int32_t fieldCount; // 2 for the bitmaps, 3 for the others
    std::int32_t field;      // the field the next digit goes to
    bool digitRead;          // whether that field has a digit yet
    bool inComment;
};

// The parse before the first byte after the magic. Values saturate at `ceiling` (at most 2^59):
// a reader that keeps them in fewer bits puts it above the largest value it keeps.
PnmHeaderParse pnmHeaderParseStart(bool hasMaxValue, std::int64_t ceiling);

// What the byte after those fed so far does. Inline: the module calls it between single-byte reads
// of its stream, where a call of its own would cost the header read a sixth of its time.
inline PnmHeaderStep pnmHeaderParseByte(PnmHeaderParse* parse, std::uint8_t byte)
{
    if (parse->inComment) {
        parse->inComment = byte != pnmCommentEnd;
        return PnmHeaderStep::NeedMore;
    }
    const auto digit = static_cast<std::uint8_t>(byte - '0');
    if (digit <= 9) {
        std::int64_t& value = parse->values[parse->field];
        const std::int64_t next = value * 10 + digit;
        value = next > parse->ceiling ? parse->ceiling : next;
        parse->digitRead = true;
        return PnmHeaderStep::Digit;
    }
    if (pnmIsSeparator(byte)) {
        // Only a separator after a digit ends a field; any other is one of a run.
        if (!parse->digitRead) return PnmHeaderStep::NeedMore;
        if (parse->field + 1 == parse->fieldCount) return PnmHeaderStep::HeaderComplete;
        ++parse->field;
        parse->digitRead = false;
        return PnmHeaderStep::FieldComplete;
    }
    if (byte != pnmCommentStart) return PnmHeaderStep::BadByte;
    parse->inComment = true;
    return PnmHeaderStep::NeedMore;
}
