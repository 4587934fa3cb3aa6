#include "tools/pnmhost/lines/printable_text.h"

namespace {

// The letter of the escape C gives `byte`, or 0 when it has none.
char escapeLetter(unsigned char byte)
{
    switch (byte) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\v': return 'v';
    case '\f': return 'f';
    case '\r': return 'r';
    default: return 0;
    }
}

}  // namespace

std::string printableText(const std::string& text)
{
    const auto printable = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7F;
    };
    // Most lines hold no control byte at all: those are taken whole.
    std::size_t plain = 0;
    while (plain < text.size() && printable(text[plain])) ++plain;
    if (plain == text.size()) return text;
    std::string shown(text, 0, plain);
    for (std::size_t i = plain; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (printable(c)) {
            shown += c;
            continue;
        }
        shown += '\\';
        if (const char letter = escapeLetter(byte)) {
            shown += letter;
        } else {
            shown += static_cast<char>('0' + (byte >> 6));
            shown += static_cast<char>('0' + ((byte >> 3) & 7));
            shown += static_cast<char>('0' + (byte & 7));
        }
    }
    return shown;
}
