// pnmhost's own reading of a header's maximum sample value.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>

#include "tests/pnmhost/run_pnmhost.h"
#include "tools/pnmhost/header/header_maximum.h"

namespace {

// A header and the maximum to be read from it. Both tests of the HeaderMaximum suite use the same
// table, one reading a stream and one the bytes in memory.
struct MaximumCase {
    const char* label;
    std::string header;
    // Holds nothing where the header has no maximum, is not understood or ends too early; the
    // three are not told apart.
    std::optional<std::int64_t> maximum;
};

// A byte of 0xFF separates numbers as a blank does: that case reads 7, 8 and 511. Its literal is
// split because the digit after a hex escape would be taken into it. Twenty nines do not fit into
// 64 bits, so the value stops at 1000000000000, still far above any valid maximum.
const MaximumCase maximumCases[] = {
    {"RawGraymap", "P5\n2 2\n65535\n\x01\x02", 65535},
    {"PlainGraymap", "P2 2 2 255 0 1 2 3", 255},
    {"PlainPixmap", "P3\t1\r\n1\n300\n", 300},
    {"RawPixmap", "P6 1 1 1023 ", 1023},
    {"EveryKindOfSeparator", std::string("P5\t\r \xff" "7\n\n8 \xff" "511\r", 17), 511},
    {"CommentsBetweenFields", "P5 # size follows\n2 # height\n2\n# max\n4095\n", 4095},
    // Like the module's reader: a comment does not end the number it interrupts.
    {"CommentInsideNumber", "P5 2 2 65#x\n535 ", 65535},
    {"MaximumEndsTheFile", "P2 1 1 256", 256},
    {"HugeMaximumSaturates", "P5 1 1 99999999999999999999 ", 1000000000000},
    {"BitmapHasNoMaximum", "P1 3 2 1 0 1 0 1 0", std::nullopt},
    {"RawBitmapHasNoMaximum", "P4 8 1 \xff", std::nullopt},
    {"NotPnm", "Q5 2 2 255 ", std::nullopt},
    {"UnknownVariant", "P7 2 2 255 ", std::nullopt},
    {"EndsBeforeMaximum", "P5 2 2", std::nullopt},
    {"EndsInComment", "P5 2 2 # no end", std::nullopt},
    {"LetterInHeader", "P5 2 x 255 ", std::nullopt},
    {"Empty", "", std::nullopt},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const MaximumCase& c, std::ostream* os)
{
    *os << c.label;
}

class HeaderMaximum : public testing::TestWithParam<MaximumCase> {};

// The third number after the magic: width and height come first and are passed over, as in "P6 1 1
// 1023 ".
TEST_P(HeaderMaximum, ReadsTheThirdNumber)
{
    std::istringstream in(GetParam().header);
    EXPECT_EQ(readHeaderMaximum(in), GetParam().maximum);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderMaximum, testing::ValuesIn(maximumCases),
                         [](const testing::TestParamInfo<MaximumCase>& info) {
                             return std::string(info.param.label);
                         });

// The file's first bytes answer as the whole file does wherever they answer at all: all of it
// answers as the stream, and a part that ends before the header shows its maximum answers not.
TEST_P(HeaderMaximum, TheFirstBytesAnswerAsTheWholeFileOrNotAtAll)
{
    const std::string& header = GetParam().header;
    // A value no case expects, so an answer that leaves it unset is noticed, also where nothing is
    // expected.
    std::optional<std::int64_t> maximum = 12345;
    EXPECT_TRUE(headerMaximumOfStart(header.data(), header.size(), true, &maximum));
    EXPECT_EQ(maximum, GetParam().maximum);
    // Every length from no bytes to all of them. "P5\n2 2\n655" must not answer 655, since more
    // digits may follow; giving no answer is always allowed here, and startCases says where one is
    // due.
    for (std::size_t count = 0; count <= header.size(); ++count) {
        if (headerMaximumOfStart(header.data(), count, false, &maximum)) {
            EXPECT_EQ(maximum, GetParam().maximum) << "first " << count << " bytes";
        }
    }
}

struct StartCase {
    const char* label;
    std::string start;
    // Tells whether the end of the bytes is the end of the file, and so whether a number reaching
    // it is complete.
    bool wholeFile;
    bool answered;
    std::optional<std::int64_t> maximum;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.label;
}

// The same bytes "P5 2 2 25" give no answer as a part of a file and 25 as the whole of one.
const StartCase startCases[] = {
    {"SeparatorAfterMaximum", "P5 2 2 255\n", false, true, 255},
    {"MaximumCutByTheBytes", "P5 2 2 25", false, false, std::nullopt},
    {"MaximumEndsTheFile", "P5 2 2 25", true, true, 25},
    {"CommentCutByTheBytes", "P5 2 2 # long", false, false, std::nullopt},
    {"MagicCutByTheBytes", "P", false, false, std::nullopt},
    {"NoBytesOfAnEmptyFile", "", true, true, std::nullopt},
    {"LetterAnswersAtOnce", "P5 2 x", false, true, std::nullopt},
    {"BitmapAnswersAtItsMagic", "P4", false, true, std::nullopt},
};

class HeaderMaximumStart : public testing::TestWithParam<StartCase> {};

TEST_P(HeaderMaximumStart, AnswersWhereTheBytesShowIt)
{
    const StartCase& c = GetParam();
    std::optional<std::int64_t> maximum;
    EXPECT_EQ(headerMaximumOfStart(c.start.data(), c.start.size(), c.wholeFile, &maximum), c.answered);
    // Without an answer the value means nothing, so it is not compared.
    if (c.answered) {
        EXPECT_EQ(maximum, c.maximum);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, HeaderMaximumStart, testing::ValuesIn(startCases),
                         [](const testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(HeaderMaximumFile, ReadsTheFileAndAnswersNothingForAMissingOne)
{
    writeFixture("pnmhost_header_maximum.pgm", "P5\n1 1\n1000\n\x01\x02");
    EXPECT_EQ(readFileHeaderMaximum("pnmhost_header_maximum.pgm"), std::optional<std::int64_t>(1000));
    // Clears away a file of that name that may be lying there; the call failing because there is
    // none is the usual case.
    std::remove("pnmhost_header_maximum_missing.pgm");
    EXPECT_EQ(readFileHeaderMaximum("pnmhost_header_maximum_missing.pgm"), std::nullopt);
}

}  // namespace
