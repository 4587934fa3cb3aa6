// File names as JSON strings.
#include <gtest/gtest.h>

#include "tools/pnmhost/json_text.h"

namespace {

TEST(JsonText, QuotesAndEscapes)
{
    EXPECT_EQ(jsonString("a.pgm"), "\"a.pgm\"");
    EXPECT_EQ(jsonString("say \"hi\".pgm"), "\"say \\\"hi\\\".pgm\"");
    EXPECT_EQ(jsonString("C:\\images\\a.pgm"), "\"C:\\\\images\\\\a.pgm\"");
    EXPECT_EQ(jsonString("tab\there\nline"), "\"tab\\u0009here\\u000aline\"");
    EXPECT_EQ(jsonString("gr\xc3\xbc\xc3\x9f.pgm"), "\"gr\xc3\xbc\xc3\x9f.pgm\"");
    EXPECT_EQ(jsonString(""), "\"\"");
}

}  // namespace
