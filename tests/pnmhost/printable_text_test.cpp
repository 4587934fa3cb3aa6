// How names show in pnmhost's text lines: every control byte escaped, every other byte as it is.
#include <gtest/gtest.h>

#include <string>

#include "tools/pnmhost/lines/printable_text.h"

namespace {

// The escape of each byte from 0x00 to 0x1F, by the byte.
const char* const controlEscapes[32] = {
    "\\000", "\\001", "\\002", "\\003", "\\004", "\\005", "\\006", "\\a",
    "\\b",   "\\t",   "\\n",   "\\v",   "\\f",   "\\r",   "\\016", "\\017",
    "\\020", "\\021", "\\022", "\\023", "\\024", "\\025", "\\026", "\\027",
    "\\030", "\\031", "\\032", "\\033", "\\034", "\\035", "\\036", "\\037",
};

TEST(PrintableText, EveryControlByteIsEscaped)
{
    for (int byte = 0; byte < 32; ++byte) {
        EXPECT_EQ(printableText(std::string("a") + static_cast<char>(byte) + "b"),
                  std::string("a") + controlEscapes[byte] + "b")
            << "byte " << byte;
    }
    EXPECT_EQ(printableText("\x7f"), "\\177");
}

TEST(PrintableText, EveryOtherByteStaysAsItIs)
{
    for (int byte = 0x20; byte < 0x100; ++byte) {
        if (byte == 0x7f) continue;
        const std::string text(1, static_cast<char>(byte));
        EXPECT_EQ(printableText(text), text) << "byte " << byte;
    }
    // A Windows path keeps its backslashes; UTF-8 its sequences.
    EXPECT_EQ(printableText("C:\\scans\\gr\xc3\xbc\xc3\x9f.pgm"), "C:\\scans\\gr\xc3\xbc\xc3\x9f.pgm");
    EXPECT_EQ(printableText(""), "");
}

}  // namespace
