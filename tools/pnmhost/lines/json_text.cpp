/*
 * Turns any bytes into a JSON string that is itself valid UTF-8. Valid sequences are copied whole,
 * control bytes are escaped, and a byte that belongs to no valid sequence becomes an escape of its
 * own.
 */
#include "tools/pnmhost/lines/json_text.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at `at` (2 to 4), or 0: overlong forms, surrogates and
// code points above U+10FFFF are not valid.
std::size_t sequenceLength(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the second byte's range
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        // 0xED 0xA0 would begin the surrogates at U+D800, so the second byte stops at 0x9F.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, and the loop below never reads
    // past it.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

void appendEscape(std::string* quoted, unsigned code)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    *quoted += escape;
}

}  // namespace

std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            appendEscape(&quoted, byte);
        } else if (byte < 0x80) {
            quoted += c;
        } else if (const std::size_t length = sequenceLength(text, i)) {
            quoted.append(text, i, length);
            // The loop's own ++i makes up the last byte of the sequence.
            i += length - 1;
        } else {
            appendEscape(&quoted, 0xDC00u + byte);
        }
    }
    return quoted + '"';
}
