// pnmhost check, run as a process: every row decoded through fltLoad, and for a file that fails,
// what went wrong and where, told apart from fltInfo's answer and the rows that arrived.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "tests/pnmhost/file_line.h"
#include "tests/pnmhost/run_pnmhost.h"

namespace {

// Rows are counted as they arrived: "at row 1 of 3" means row 0 came whole and row 1 did not.
const FileLineCase checkCases[] = {
    {"PlainBitmap", "pnmhost_check_plain.pbm", "P1\n3 2\n1 0 1\n0 1 0\n"_bytes,
     "fine: P1, 3 x 2, 2 rows decoded", 0},
    {"RawGraymap", "pnmhost_check_raw.pgm", "P5\n2 3\n255\n\x01\x02\x03\x04\x05\x06"_bytes,
     "fine: P5, 2 x 3, 3 rows decoded", 0},
    {"PlainPixmap", "pnmhost_check_plain.ppm", "P3\n1 2\n255\n1 2 3\n4 5 6\n"_bytes,
     "fine: P3, 1 x 2, 2 rows decoded", 0},
    {"RawGraymapEndsInsideSecondRow", "pnmhost_check_short.pgm", "P5\n4 3\n255\n\x01\x02\x03\x04\x05"_bytes,
     "truncated at row 1 of 3: BadFormat (file ends inside a row)", 1},
    {"RawGraymapEndsAfterHeader", "pnmhost_check_empty.pgm", "P5\n4 3\n255\n"_bytes,
     "truncated at row 0 of 3: BadFormat (file ends inside a row)", 1},
    {"RawBitmapEndsInsideLastRow", "pnmhost_check_short.pbm", "P4\n9 3\n\xff\x80\x00\x00\x01"_bytes,
     "truncated at row 2 of 3: BadFormat (file ends inside a row)", 1},
    {"RawPixmapEndsInsideFirstRow", "pnmhost_check_short.ppm", "P6\n2 2\n255\n\x01\x02\x03\x04"_bytes,
     "truncated at row 0 of 2: BadFormat (file ends inside a row)", 1},
    {"PlainBitmapEndsInsideRow", "pnmhost_check_short_plain.pbm", "P1\n3 2\n1 0 1\n0"_bytes,
     "truncated at row 1 of 2: BadFormat (file ends inside a row)", 1},
    {"PlainGraymapEndsInsideRow", "pnmhost_check_short_plain.pgm", "P2\n2 2\n255\n1 2\n3"_bytes,
     "truncated at row 1 of 2: BadFormat (file ends inside a row)", 1},
    {"PlainGraymapWithComments", "pnmhost_check_comments.pgm", "P2\n2 2\n255\n1 2 # x\n# 3 4\n5 6\n"_bytes,
     "fine: P2, 2 x 2, 2 rows decoded", 0},
    {"PlainGraymapWithCommentEndsInsideRow", "pnmhost_check_comments_short.pgm", "P2\n2 2\n255\n1 2\n# x\n3"_bytes,
     "truncated at row 1 of 2: BadFormat (file ends inside a row)", 1},
    {"PlainGraymapLetterInRow", "pnmhost_check_letter.pgm", "P2\n2 2\n255\n1 2\n3 x\n"_bytes,
     "bad sample at row 1 of 2: BadFormat (a row holds something other than decimal samples)", 1},
    {"PlainPixmapLetterInRow", "pnmhost_check_letter.ppm", "P3\n1 1\n255\n1 a 3\n"_bytes,
     "bad sample at row 0 of 1: BadFormat (a row holds something other than decimal samples)", 1},
    {"HeaderEndsInsideWidth", "pnmhost_check_cut.pgm", "P5 640"_bytes,
     "refused: ReadFailed (the file ended or could not be read)", 1},
    {"HeaderEndsAfterMaximum", "pnmhost_check_cut.ppm", "P6\n2 1\n255"_bytes,
     "refused: ReadFailed (the file ended or could not be read)", 1},
    {"NotPnm", "pnmhost_check_text.pgm", "hello, world\n"_bytes,
     "refused: BadFormat (not a PNM file)", 1},
    {"TwoByteSamples", "pnmhost_check_wide.pgm", "P5\n1 1\n65535\n\x01\x02"_bytes,
     "fine: P5, 1 x 1, 1 rows decoded", 0},
    {"TwoByteSamplesEndInsideRow", "pnmhost_check_wide_short.ppm", "P6\n2 1\n1023\n\x01\x02\x03\x04\x05\x06\x07"_bytes,
     "truncated at row 0 of 1: BadFormat (file ends inside a row)", 1},
    {"MaximumBeyondTwoBytes", "pnmhost_check_deeper.pgm", "P5\n1 1\n65536\n\x01\x02"_bytes,
     "refused: BadHeaderValue (maximum sample value above 65535)", 1},
    {"Pam", "pnmhost_check.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n\x05"_bytes,
     "refused: BadFormat (PAM (P7) files are not supported)", 1},
    {"HeaderValueOutOfRange", "pnmhost_check_huge.pgm", "P5\n99999999999 2\n255\n"_bytes,
     "refused: BadHeaderValue (header value out of range)", 1},
};

// A fixture without state of its own. It exists because gtest ties a suite to one parameter type,
// and CheckTrail and CheckNote below take rows of other shapes.
class CheckLine : public testing::TestWithParam<FileLineCase> {};

TEST_P(CheckLine, SaysWhatWentWrongAndWhere)
{
    expectFileLine("check", GetParam());
}

// The last argument turns a row into the end of the test's name. gtest stops the whole program
// when two rows of one instantiation get the same name or a name holds anything but letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, CheckLine, testing::ValuesIn(checkCases), fileLineCaseName);

// The exit status has no field: data after the first image is worth a notice but is no failure, so
// the test expects 0 for every row.
struct TrailCase {
    const char* label;
    // A string object rather than a pointer, so that a row can be joined from two images with +,
    // as TwoRawGraymaps does.
    std::string bytes;
    const char* fine;  // the line on standard output, after "pnmhost_check_trail.pnm: fine: "
    // True when something other than separators follows the last byte the image needs. A 2 x 1 raw
    // graymap takes exactly two bytes after its header, so in "\x01\x02\x03" the third is more
    // data. A 1 x 1 one takes one, so in "\x20\x07" the blank is the sample and 7 is what follows.
    bool moreData;
};

// Must stay above trailCases, whose initializer copies it: both are built at program start in the
// order they are defined here. Its only sample, 9, is also a tab, but the "P5" in front already
// counts as more data.
const std::string secondGraymap = "P5\n1 1\n255\n\x09"_bytes;

// What the module read ends where its reads stopped; separators after it are the usual end of a
// file, anything else is data the module never looks at.
const TrailCase trailCases[] = {
    {"RawGraymapAlone", "P5\n2 1\n255\n\x01\x02"_bytes, "P5, 2 x 1, 1 rows decoded", false},
    {"RawGraymapAndLineFeed", "P5\n2 1\n255\n\x01\x02\n"_bytes, "P5, 2 x 1, 1 rows decoded", false},
    {"TwoRawGraymaps", "P5\n2 1\n255\n\x01\x02"_bytes + secondGraymap, "P5, 2 x 1, 1 rows decoded", true},
    {"RawGraymapAndOneByte", "P5\n2 1\n255\n\x01\x02\x03"_bytes, "P5, 2 x 1, 1 rows decoded", true},
    {"RawGraymapWhoseLastSampleIsASeparator", "P5\n1 1\n255\n\x20\x07"_bytes, "P5, 1 x 1, 1 rows decoded", true},
    {"TwoRawBitmaps", "P4\n8 1\n\x0fP4\n8 1\n\xf0"_bytes, "P4, 8 x 1, 1 rows decoded", true},
    {"TwoRawPixmaps", "P6\n1 1\n255\n\x01\x02\x03P6\n1 1\n255\n\x04\x05\x06"_bytes,
     "P6, 1 x 1, 1 rows decoded", true},
    {"PlainGraymapTrailingBlanks", "P2\n2 1\n255\n1 2\n\n  \r\n"_bytes, "P2, 2 x 1, 1 rows decoded", false},
    {"TwoPlainGraymaps", "P2\n2 1\n255\n1 2\nP2\n1 1\n255\n3\n"_bytes, "P2, 2 x 1, 1 rows decoded", true},
    {"PlainGraymapExtraSample", "P2\n1 1\n255\n1 2\n"_bytes, "P2, 1 x 1, 1 rows decoded", true},
    {"TwoPlainBitmaps", "P1\n2 1\n1 0\nP1\n2 1\n0 1\n"_bytes, "P1, 2 x 1, 1 rows decoded", true},
};

// gtest finds this overload through the namespace of TrailCase, so the two must stay together.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const TrailCase& c, std::ostream* os)
{
    *os << c.label;
}

class CheckTrail : public testing::TestWithParam<TrailCase> {};

TEST_P(CheckTrail, SaysWhenMoreDataFollowsAndStillSucceeds)
{
    const TrailCase& c = GetParam();
    // Rows share this one file name, and the command and both expected texts below spell it out
    // again, so all of them change together.
    writeFixture("pnmhost_check_trail.pnm", c.bytes);
    const PnmhostRun run = runPnmhost("check pnmhost_check_trail.pnm");
    EXPECT_EQ(run.output, std::string("pnmhost_check_trail.pnm: fine: ") + c.fine + "\n");
    // Compared in both cases: a row without more data must leave the error stream empty, not
    // merely lack the notice.
    EXPECT_EQ(run.errors, c.moreData ? "pnmhost_check_trail.pnm: more data follows the first image; "
                                       "only the first is read\n"
                                     : "");
    EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, CheckTrail, testing::ValuesIn(trailCases),
                         [](const testing::TestParamInfo<TrailCase>& info) {
                             // The label ends the test's name, as in
                             // Files/CheckTrail.SaysWhenMoreDataFollowsAndStillSucceeds/TwoRawBitmaps,
                             // so it has to be unique in its table and free of blanks and dashes.
                             return std::string(info.param.label);
                         });

// What check adds beside its line, and the header refusals it tells apart. A plain bitmap's
// load passes over every byte that is neither a pixel nor a separator nor in a comment (digits
// 2 to 9 too); so its rows fail only by running out, and check counts what was passed over up to
// where the load stopped.
struct NoteCase {
    const char* label;
    std::string bytes;
    const char* output;  // each line after "pnmhost_check_note.pnm: "
    // Built like output, and the order of lines counts: a truncation comes before the count of
    // skipped bytes, and that count before the notice about more data.
    const char* errors;
    // Skipped bytes alone leave this at 0. Only a truncated or refused file makes it 1.
    int status;
};

void PrintTo(const NoteCase& c, std::ostream* os)
{
    *os << c.label;
}

// Each line of `lines` (joined by "\n") behind the file's name.
std::string namedLines(const std::string& lines)
{
    std::string named;
    std::string::size_type start = 0;
    // Empty text never enters the loop and gives back "", which is how a row says that a stream
    // stays silent.
    while (start < lines.size()) {
        // Each line in the text, the last one too, has to end with a newline, because the next
        // start is taken from the newline found here. For "a\nb\n" the ends are 1 and 3, the
        // starts 0 and 2, and the loop stops at start 4, the size.
        const std::string::size_type end = lines.find('\n', start);
        // The extra 1 takes the newline along, so the pieces join up again without adding one.
        named += "pnmhost_check_note.pnm: " + lines.substr(start, end - start + 1);
        start = end + 1;
    }
    return named;
}

// In BitmapLettersAndHighDigits the pixels 1 0 0 1 fill row 0 past one x; then a, 2 and b are
// skipped, the comment is not counted, and 0 0 1 leaves row 1 one pixel short: row 1 of 2, 4
// bytes. In BitmapSkippedBytesBeforeItsEndOnly the image is complete at the 0, so y and z count as
// more data and not as skipped. The byte 0xff in BitmapSeparatorsAndCommentsOnly draws no note, so
// it ranks with the separators.
const NoteCase noteCases[] = {
    {"BitmapLetterThenEnd", "P1\n4 2\n1x00\n1\n"_bytes, "",
     "truncated at row 1 of 2: BadFormat (file ends inside a row)\n1 byte that is no pixel was skipped\n", 1},
    {"BitmapLettersAndHighDigits", "P1\n4 2\n1x0 0\n1a2b0 #c\n01\n"_bytes, "",
     "truncated at row 1 of 2: BadFormat (file ends inside a row)\n4 bytes that are no pixels were skipped\n", 1},
    {"BitmapSkippedBytesLoaded", "P1\n4 2\nx1 0 0 1 #c1x\n\n0 1 0 2 1\n"_bytes, "fine: P1, 4 x 2, 2 rows decoded\n",
     "2 bytes that are no pixels were skipped\n", 0},
    {"BitmapManySkippedInOneRow", "P1\n2 1\n1"_bytes + std::string(300, 'x') + "0\n", "fine: P1, 2 x 1, 1 rows decoded\n",
     "300 bytes that are no pixels were skipped\n", 0},
    {"BitmapSkippedBytesBeforeItsEndOnly", "P1\n2 1\n1x0yz"_bytes, "fine: P1, 2 x 1, 1 rows decoded\n",
     "1 byte that is no pixel was skipped\nmore data follows the first image; only the first is read\n", 0},
    {"BitmapSeparatorsAndCommentsOnly", "P1\n2 2\n1\r0\xff# a 2 b\n0\t1\n"_bytes, "fine: P1, 2 x 2, 2 rows decoded\n", "", 0},
    {"HeaderLetterInHeight", "P5\n4 x\n255\n"_bytes, "",
     "refused: BadHeaderValue (header holds something other than numbers)\n", 1},
    {"BitmapHeaderLetter", "P1\n3 y\n"_bytes, "",
     "refused: BadHeaderValue (header holds something other than numbers)\n", 1},
    {"HeaderLetterAfterACommentInAValue", "P2\n2#note\n1 z\n"_bytes, "",
     "refused: BadHeaderValue (header holds something other than numbers)\n", 1},
    {"HeaderValueOutOfRangeBeforeALetter", "P5\n4 2\n99999999999x"_bytes, "",
     "refused: BadHeaderValue (header value out of range)\n", 1},
};

class CheckNote : public testing::TestWithParam<NoteCase> {};

TEST_P(CheckNote, SaysWhatWasSkippedOrRefused)
{
    const NoteCase& c = GetParam();
    writeFixture("pnmhost_check_note.pnm", c.bytes);
    const PnmhostRun run = runPnmhost("check pnmhost_check_note.pnm");
    EXPECT_EQ(run.output, namedLines(c.output));
    // Both streams go through namedLines, since every line check writes carries the file's name,
    // the notes included.
    EXPECT_EQ(run.errors, namedLines(c.errors));
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Files, CheckNote, testing::ValuesIn(noteCases),
                         [](const testing::TestParamInfo<NoteCase>& info) {
                             return std::string(info.param.label);
                         });

// The broken and the absent file stand between two good ones, so the last line on standard output
// shows that a failure does not end the run.
TEST(CheckCommand, ChecksEveryFileAndFailsForAnyBrokenOne)
{
    // A file left under this name would be opened and spoil the case. The result is ignored
    // because the file is normally absent already.
    std::remove("pnmhost_check_gone.pgm");
    writeFixture("pnmhost_check_a.pgm", "P5\n1 1\n255\n\x05");
    // A row of a 1-wide pixmap takes three bytes. The three given here fill row 0 and leave
    // nothing for row 1, hence "row 1 of 2".
    writeFixture("pnmhost_check_b.ppm", "P6\n1 2\n255\n\x01\x02\x03");
    writeFixture("pnmhost_check_c.pbm", "P4\n8 1\n\x0f");
    const PnmhostRun run = runPnmhost(
        "check pnmhost_check_a.pgm pnmhost_check_b.ppm pnmhost_check_gone.pgm pnmhost_check_c.pbm");
    EXPECT_EQ(run.output,
              "pnmhost_check_a.pgm: fine: P5, 1 x 1, 1 rows decoded\n"
              "pnmhost_check_c.pbm: fine: P4, 8 x 1, 1 rows decoded\n");
    // Within each stream the lines follow the order of the arguments. How the two streams
    // interleave is not checked.
    EXPECT_EQ(run.errors,
              "pnmhost_check_b.ppm: truncated at row 1 of 2: BadFormat (file ends inside a row)\n"
              "pnmhost_check_gone.pgm: cannot open: OpenFailed (No such file or directory)\n");
    // One status covers the whole run: two good files do not outweigh the two that failed.
    EXPECT_EQ(run.status, 1);
}

}  // namespace
