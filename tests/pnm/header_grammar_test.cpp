// The header grammar by itself: what each byte does, and the fields it leaves, for the inputs where
// the two readers built on it could go wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pnm/header_grammar.h"

namespace {

using std::string;
// Namespace-scope strings are initialised in order of definition, so these two must stay above the
// table that is built from them.
const string LF = "\n";
const string CR = "\r";

// One past the largest 32-bit signed value. A number that grows beyond the ceiling is held at it,
// so 2147483647 stays distinct from everything larger: 99999999999 ends as 2147483648.
constexpr std::int64_t moduleCeiling = std::int64_t{1} << 31;
constexpr std::int64_t pnmhostCeiling = 1000000000000;

struct GrammarCase {
    const char* what;
    // A std::string rather than a plain pointer, because a case may contain the byte 0.
    string bytes;  // after the magic; fed until the header completes or a byte is bad
    bool hasMaxValue;
    std::int64_t ceiling;
    // One letter a byte fed: "D" a digit taken, "." nothing else done, "F" a field complete,
    // "H" the header complete, "X" a bad byte.
    const char* steps;
    // The values held when feeding stops, even if the header never completed: "2 1 25" leaves 25
    // in the third field, and a field not reached stays 0.
    std::int64_t width, height, maxValue;
    bool inComment;
};

// To trace a row, take "1#99", a line feed and "2 3 4 ": the 1 is D, the next four bytes are dots,
// and the 2 then joins the 1 to make 12, which the blank completes with F. Literals such as "\xff"
// "1\xff" are split because a hex escape would otherwise swallow the digit after it. The case with
// the byte 0 passes its length, since the string would otherwise end at that byte.
const GrammarCase grammarCases[] = {
    {"three fields, the separator after the last ends the header", "12 34 255 raster", true,
     moduleCeiling, "DDFDDFDDDH", 12, 34, 255, false},
    {"a bitmap has two", "3 2 255" + LF, false, moduleCeiling, "DFDH", 3, 2, 0, false},
    {"a run of separators counts as one", " \t" + LF + "12  34" + CR + LF + "255" + CR + LF, true,
     moduleCeiling, "...DDF.DDF.DDDH", 12, 34, 255, false},
    {"the byte 255 separates", "\xff" "1\xff" "2\xff" "3\xff", true, moduleCeiling, ".DFDFDH", 1, 2, 3,
     false},
    {"a comment inside a number joins its digits", "1#x" + LF + "2 5 255" + LF, true, moduleCeiling,
     "D...DFDFDDDH", 12, 5, 255, false},
    {"only a line feed closes a comment, which is no separator itself", "1#a" + CR + "b# c" + LF + " 2 3 ",
     true, moduleCeiling, "D........FDFDH", 1, 2, 3, false},
    {"a comment's digits are no digits of the field", "1#99" + LF + "2 3 4 ", true, moduleCeiling,
     "D....DFDFDH", 12, 3, 4, false},
    {"a comment right after the magic and between fields", "# c" + LF + "4 # d" + LF + "2 15" + LF, true,
     moduleCeiling, "....DF....DFDDH", 4, 2, 15, false},
    {"the file ends inside a comment", "12 # never closed", true, moduleCeiling, "DDF..............", 12,
     0, 0, true},
    {"the file ends inside the last field", "2 1 25", true, pnmhostCeiling, "DFDFDD", 2, 1, 25, false},
    {"vertical tab is no separator", "12\v34", true, moduleCeiling, "DDX", 12, 0, 0, false},
    {"form feed is no separator", "12 34\f", true, moduleCeiling, "DDFDDX", 12, 34, 0, false},
    {"a letter is a bad byte", "12 x", true, moduleCeiling, "DDFX", 12, 0, 0, false},
    {"the byte 0 is a bad byte", string("1\0", 2), true, moduleCeiling, "DX", 1, 0, 0, false},
    {"a bad byte inside a comment is part of it", "1#\v\f" + LF + " 2 3 ", true, moduleCeiling,
     "D....FDFDH", 1, 2, 3, false},
    {"the module's ceiling: 2^31 - 1 stays", "2147483647 1 1 ", true, moduleCeiling, "DDDDDDDDDDFDFDH",
     2147483647, 1, 1, false},
    {"the module's ceiling: what passes 2^31 - 1 stays at 2^31", "2147483648 99999999999 1 ", true,
     moduleCeiling, "DDDDDDDDDDFDDDDDDDDDDDFDH", moduleCeiling, moduleCeiling, 1, false},
    {"pnmhost's ceiling", "1 1 99999999999999999999 ", true, pnmhostCeiling, "DFDFDDDDDDDDDDDDDDDDDDDDH", 1,
     1, pnmhostCeiling, false},
    {"zeros in front are digits", "015 0 0 ", true, moduleCeiling, "DDDFDFDH", 15, 0, 0, false},
};

TEST(PnmHeaderGrammar, AnswersEveryByteAndKeepsTheFields)
{
    for (const GrammarCase& c : grammarCases) {
        SCOPED_TRACE(c.what);
        PnmHeaderParse parse = pnmHeaderParseStart(c.hasMaxValue, c.ceiling);
        string steps;
        for (char byte : c.bytes) {
            // Where char is signed, '\xff' is negative; the cast hands the parser 255.
            const PnmHeaderStep step = pnmHeaderParseByte(&parse, static_cast<std::uint8_t>(byte));
            steps += step == PnmHeaderStep::NeedMore         ? '.'
                     : step == PnmHeaderStep::Digit          ? 'D'
                     : step == PnmHeaderStep::FieldComplete  ? 'F'
                     : step == PnmHeaderStep::HeaderComplete ? 'H'
                                                             : 'X';
            // Nothing is fed after the end, so the length of steps also tells where the header
            // stopped: the first case takes 10 bytes and leaves "raster" unread.
            if (step == PnmHeaderStep::HeaderComplete || step == PnmHeaderStep::BadByte) break;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(parse.values[0], c.width);
        EXPECT_EQ(parse.values[1], c.height);
        EXPECT_EQ(parse.values[2], c.maxValue);
        // Tells input that ran out inside a comment from input that ran out between fields; the
        // steps show only dots for both.
        EXPECT_EQ(parse.inComment, c.inComment);
    }
}

}  // namespace
