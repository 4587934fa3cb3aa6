// File names as JSON strings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/pnmhost/lines/json_text.h"

namespace {

// Each expected value includes the surrounding quotes, which jsonString adds itself.
TEST(JsonText, QuotesAndEscapes)
{
    EXPECT_EQ(jsonString("a.pgm"), "\"a.pgm\"");
    EXPECT_EQ(jsonString("say \"hi\".pgm"), "\"say \\\"hi\\\".pgm\"");
    EXPECT_EQ(jsonString("C:\\images\\a.pgm"), "\"C:\\\\images\\\\a.pgm\"");
    EXPECT_EQ(jsonString("tab\there\nline"), "\"tab\\u0009here\\u000aline\"");
    // Valid UTF-8 beyond ASCII is passed on as bytes, not escaped.
    EXPECT_EQ(jsonString("gr\xc3\xbc\xc3\x9f.pgm"), "\"gr\xc3\xbc\xc3\x9f.pgm\"");
    EXPECT_EQ(jsonString(""), "\"\"");
}

// Every byte below 0x20 is escaped, as JSON requires; the space and DEL, which JSON allows as
// they are, are not.
TEST(JsonText, EscapesEveryControlByteAndNothingAbove)
{
    for (int byte = 0; byte < 0x20; ++byte) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        EXPECT_EQ(jsonString(std::string("a") + static_cast<char>(byte) + "b"), std::string("\"a") + escape + "b\"")
            << "byte " << byte;
    }
    EXPECT_EQ(jsonString("a b"), "\"a b\"");
    EXPECT_EQ(jsonString("a\x7f" "b"), "\"a\x7f" "b\"");
}

struct Utf8Case {
    // Used as the test's name, so letters and digits only, each label once.
    const char* label;
    std::string name;
    std::string quoted;
};

// Valid sequences pass whole; every byte of an invalid one becomes \udcXX on its own, and the
// bytes after it are read afresh.
const Utf8Case utf8Cases[] = {
    {"TwoBytes", "\xc3\xa9", "\"\xc3\xa9\""},
    {"ThreeBytes", "\xe6\x97\xa5", "\"\xe6\x97\xa5\""},
    {"FourBytes", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
    {"HighestCodePoint", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
    {"Latin1Byte", "caf\xe9.pgm", "\"caf\\udce9.pgm\""},
    {"LoneContinuation", "\x80", "\"\\udc80\""},
    {"OverlongSlash", "\xc0\xaf", "\"\\udcc0\\udcaf\""},
    {"OverlongThreeBytes", "\xe0\x80\xaf", "\"\\udce0\\udc80\\udcaf\""},
    {"EncodedSurrogate", "\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
    {"BeyondUnicode", "\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
    {"CutShort", "\xe6\x97", "\"\\udce6\\udc97\""},
    {"CutShortBeforeAscii", "\xe6\x97" "a", "\"\\udce6\\udc97a\""},
    {"ByteFF", "\xff", "\"\\udcff\""},
};

class JsonUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(JsonUtf8, KeepsValidSequencesAndEscapesStrayBytes)
{
    EXPECT_EQ(jsonString(GetParam().name), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Names, JsonUtf8, testing::ValuesIn(utf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
