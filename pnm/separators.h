// The bytes of a PNM file's text, its header and its plain rasters: the separators between fields
// and samples (vertical tab and form feed are not among them; the byte 255 is), the digits, and
// the "#" that starts a comment, which runs up to and including the next line feed.
#pragma once

#include <cstdint>

constexpr bool pnmIsSeparator(std::uint8_t byte)
{
    return byte == 9 || byte == 10 || byte == 13 || byte == 32 || byte == 255;
}

// A comment runs from this byte up to and including the next pnmCommentEnd.
constexpr std::uint8_t pnmCommentStart = '#';
constexpr std::uint8_t pnmCommentEnd = '\n';

enum class PnmTextByte : std::uint8_t { Other, Separator, Digit, CommentStart };

constexpr PnmTextByte pnmTextByteClass(std::uint8_t byte)
{
    return pnmIsSeparator(byte)           ? PnmTextByte::Separator
           : (byte >= '0' && byte <= '9') ? PnmTextByte::Digit
           : byte == pnmCommentStart      ? PnmTextByte::CommentStart
                                          : PnmTextByte::Other;
}
