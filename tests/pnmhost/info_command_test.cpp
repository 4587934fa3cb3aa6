// pnmhost info, run as a process on files written here: the exact line per file, on standard
// output for a described file and on standard error for a refused one, and the exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "tests/pnmhost/file_line.h"
#include "tests/pnmhost/run_pnmhost.h"

namespace {

// Image sizes are the host's: rows rounded up to whole 32-bit words.
const FileLineCase infoCases[] = {
    {"PlainBitmap", "pnmhost_plain.pbm", "P1\n3 2\n1 0 1\n0 1 0\n"_bytes,
     "P1 plain bitmap, 3 x 2, 1 bit per pixel, image size 8", 0},
    {"RawBitmap", "pnmhost_raw.pbm", "P4\n9 2\n\xff\x80\x00\x00"_bytes,
     "P4 raw bitmap, 9 x 2, 1 bit per pixel, image size 8", 0},
    {"PlainGraymap", "pnmhost_plain.pgm", "P2\n2 2\n15\n0 5\n10 15\n"_bytes,
     "P2 plain graymap, 2 x 2, maximum 15, 8 bits per pixel, image size 8", 0},
    {"RawGraymapWithComment", "pnmhost_raw.pgm",
     "P5\n# made by hand\n5 3\n255\n"_bytes + std::string(15, '\x7f'),
     "P5 raw graymap, 5 x 3, maximum 255, 8 bits per pixel, image size 24", 0},
    {"PlainPixmap", "pnmhost_plain.ppm", "P3\n1 1\n255\n255 0 0\n"_bytes,
     "P3 plain pixmap, 1 x 1, maximum 255, 24 bits per pixel, image size 4", 0},
    {"RawPixmap", "pnmhost_raw.ppm", "P6\n4 2\n255\n"_bytes + std::string(24, '\x40'),
     "P6 raw pixmap, 4 x 2, maximum 255, 24 bits per pixel, image size 24", 0},
    {"NotPnm", "pnmhost_not.pgm", "Q5\n2 2\n255\n\x01\x02\x03\x04"_bytes,
     "refused: BadFormat (not a PNM file)", 1},
    {"RawGraymapTwoByteSamples", "pnmhost_wide.pgm", "P5\n2 2\n65535\n"_bytes + std::string(8, '\x01'),
     "P5 raw graymap, 2 x 2, maximum 65535 reduced to 8 bits, 8 bits per pixel, image size 8", 0},
    {"PlainPixmapTwoByteSamples", "pnmhost_wide.ppm", "P3\n1 1\n# deep\n1023\n1 2 3\n"_bytes,
     "P3 plain pixmap, 1 x 1, maximum 1023 reduced to 8 bits, 24 bits per pixel, image size 4", 0},
    {"WidthTooLarge", "pnmhost_huge.pgm", "P5\n99999999999 2\n255\n"_bytes,
     "refused: BadHeaderValue (header value out of range)", 1},
    {"MaximumBeyondSixteenBits", "pnmhost_beyond.pgm", "P5\n1 1\n70000\n\x01\x02\x03\x04"_bytes,
     "refused: BadHeaderValue (maximum sample value above 65535)", 1},
    // The maximum as the header spells it, a comment inside it joining its digits.
    {"RawGraymapMaximumWithComment", "pnmhost_joined.pgm", "P5\n1 1\n1#x\n5\n\x07"_bytes,
     "P5 raw graymap, 1 x 1, maximum 15, 8 bits per pixel, image size 4", 0},
    {"RawPixmapLowMaximum", "pnmhost_low.ppm", "P6\n1 1\n7\n\x01\x02\x03"_bytes,
     "P6 raw pixmap, 1 x 1, maximum 7, 24 bits per pixel, image size 4", 0},
    {"Pam", "pnmhost_pam.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x05"_bytes,
     "refused: BadFormat (PAM (P7) files are not supported)", 1},
    {"SevenWithoutSeparator", "pnmhost_p7x.pgm", "P7x\n"_bytes, "refused: BadFormat (not a PNM file)", 1},
    // Headers past what the first read of a file takes, and past the buffer: the maximum is read
    // beyond the bytes the module's reads brought in.
    {"CommentBeyondTheFirstRead", "pnmhost_long_comment.pgm",
     "P5\n#"_bytes + std::string(600, 'c') + "\n2 1\n1000\n"_bytes + std::string(4, '\x01'),
     "P5 raw graymap, 2 x 1, maximum 1000 reduced to 8 bits, 8 bits per pixel, image size 4", 0},
    {"CommentBeyondTheBuffer", "pnmhost_longer_comment.ppm",
     "P6\n1 1\n#"_bytes + std::string(70000, 'c') + "\n9\n\x01\x02\x03"_bytes,
     "P6 raw pixmap, 1 x 1, maximum 9, 24 bits per pixel, image size 4", 0},
    {"EndsInsideMagic", "pnmhost_short.pgm", "P"_bytes,
     "refused: ReadFailed (the file ended or could not be read)", 1},
};

// Image sizes in the cases can be worked out by hand. The 5 x 3 graymap has 40 bits a row, which
// round up to 8 bytes, and three rows make 24. Two-byte samples count after their reduction to 8
// bits, so the 2 x 2 graymap with maximum 65535 takes 4 bytes a row and 8 in all, although its
// file holds 8 sample bytes for another reason: two for each of four pixels.
class InfoLine : public testing::TestWithParam<FileLineCase> {};

TEST_P(InfoLine, PrintsOneLineAndStatus)
{
    // The case brings the file, its bytes, the expected text and the status; only the command is
    // fixed here.
    expectFileLine("info", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, InfoLine, testing::ValuesIn(infoCases), fileLineCaseName);

// The refused file stands between two good ones, so the test fails if pnmhost stops at the first
// refusal, and also if a later success resets the exit status to 0.
TEST(InfoCommand, DescribesEveryFileInOrderAndFailsForAnyRefusal)
{
    // 4 x 2 pixels of three bytes each make the 24 sample bytes.
    writeFixture("pnmhost_mix_good.ppm", "P6\n4 2\n255\n" + std::string(24, '\x40'));
    writeFixture("pnmhost_mix_bad.txt", "just text\n");
    writeFixture("pnmhost_mix_good.pbm", "P1\n3 2\n1 0 1\n0 1 0\n");
    const PnmhostRun run =
        runPnmhost("info pnmhost_mix_good.ppm pnmhost_mix_bad.txt pnmhost_mix_good.pbm");
    // The two descriptions must follow the order of the arguments with nothing in between for the
    // refused file.
    EXPECT_EQ(run.output,
              "pnmhost_mix_good.ppm: P6 raw pixmap, 4 x 2, maximum 255, 24 bits per pixel, image size 24\n"
              "pnmhost_mix_good.pbm: P1 plain bitmap, 3 x 2, 1 bit per pixel, image size 8\n");
    // The two streams are captured apart, so this shows where the refusal goes, but not when it
    // was printed relative to the other lines.
    EXPECT_EQ(run.errors, "pnmhost_mix_bad.txt: refused: BadFormat (not a PNM file)\n");
    EXPECT_EQ(run.status, 1);
}

// The counterpart of the test above: status 0 needs every file to be described. One raw and one
// plain graymap are given, both with a single pixel, whose one byte is padded to an image size of
// 4.
TEST(InfoCommand, AllGoodFilesGiveStatusZero)
{
    writeFixture("pnmhost_two_a.pgm", "P5\n1 1\n255\n\x05");
    writeFixture("pnmhost_two_b.pgm", "P2\n1 1\n255\n5\n");
    const PnmhostRun run = runPnmhost("info pnmhost_two_a.pgm pnmhost_two_b.pgm");
    EXPECT_EQ(run.output,
              "pnmhost_two_a.pgm: P5 raw graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4\n"
              "pnmhost_two_b.pgm: P2 plain graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4\n");
    EXPECT_EQ(run.status, 0);
}

TEST(InfoCommand, MissingFileCannotBeOpenedAndTheRestIsStillDescribed)
{
    // The working folder keeps its files between runs, so a leftover of this name has to go first.
    std::remove("pnmhost_missing.pgm");
    // The good file comes second, so that its line proves that pnmhost went on after the failed
    // open.
    writeFixture("pnmhost_present.pgm", "P5\n1 1\n255\n\x05");
    const PnmhostRun run = runPnmhost("info pnmhost_missing.pgm pnmhost_present.pgm");
    EXPECT_EQ(run.output,
              "pnmhost_present.pgm: P5 raw graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4\n");
    // A file that cannot be opened is worded "cannot open" with the system's reason, unlike
    // "refused", which is for a file that was opened and turned down. Both lead to status 1.
    EXPECT_EQ(run.errors,
              "pnmhost_missing.pgm: cannot open: OpenFailed (No such file or directory)\n");
    EXPECT_EQ(run.status, 1);
}

// Every file gets its object, in order, so that a reader of the lines needs no second stream;
// the refusals still go to standard error in words.
TEST(InfoCommand, JsonGivesOneObjectPerFile)
{
    std::remove("pnmhost_json_missing.pgm");
    writeFixture("pnmhost_json_good.pgm", "P2\n2 1\n255\n7 9\n");
    writeFixture("pnmhost_json_good.pbm", "P4\n9 2\n\xff\x80\x00\x00");
    writeFixture("pnmhost_json_good.ppm", "P6\n1 1\n15\n\x01\x02\x03");
    writeFixture("pnmhost_json_wide.pgm", "P5\n2 2\n65535\n" + std::string(8, '\x01'));
    writeFixture("pnmhost_json_bad.pgm", "P5\n2 2\n65536\n" + std::string(8, '\x01'));
    const PnmhostRun run = runPnmhost(
        "info --json pnmhost_json_good.pgm pnmhost_json_good.pbm pnmhost_json_good.ppm "
        "pnmhost_json_wide.pgm pnmhost_json_bad.pgm pnmhost_json_missing.pgm");
    EXPECT_EQ(run.output,
              "{\"file\":\"pnmhost_json_good.pgm\",\"magic\":\"P2\",\"formatCode\":104,\"plain\":true,"
              "\"width\":2,\"height\":1,\"maxValue\":255,\"bitsPerPixel\":8,\"imageSize\":4}\n"
              "{\"file\":\"pnmhost_json_good.pbm\",\"magic\":\"P4\",\"formatCode\":103,\"plain\":false,"
              "\"width\":9,\"height\":2,\"maxValue\":1,\"bitsPerPixel\":1,\"imageSize\":8}\n"
              "{\"file\":\"pnmhost_json_good.ppm\",\"magic\":\"P6\",\"formatCode\":107,\"plain\":false,"
              "\"width\":1,\"height\":1,\"maxValue\":15,\"bitsPerPixel\":24,\"imageSize\":4}\n"
              "{\"file\":\"pnmhost_json_wide.pgm\",\"magic\":\"P5\",\"formatCode\":105,\"plain\":false,"
              "\"width\":2,\"height\":2,\"maxValue\":65535,\"bitsPerPixel\":8,\"imageSize\":8}\n"
              "{\"file\":\"pnmhost_json_bad.pgm\",\"error\":\"refused\",\"result\":\"BadHeaderValue\","
              "\"meaning\":\"maximum sample value above 65535\"}\n"
              "{\"file\":\"pnmhost_json_missing.pgm\",\"error\":\"cannot open\",\"result\":\"OpenFailed\","
              "\"meaning\":\"No such file or directory\"}\n");
    EXPECT_EQ(run.errors,
              "pnmhost_json_bad.pgm: refused: BadHeaderValue (maximum sample value above 65535)\n"
              "pnmhost_json_missing.pgm: cannot open: OpenFailed (No such file or directory)\n");
    EXPECT_EQ(run.status, 1);
}

#if !defined(_WIN32)
// The system calls that info makes for a file, as strace sees them: those of a run over 21 files
// less those of a run over the first alone, over 20. A file is opened, its status asked, read
// and closed once each: the module reads it through the descriptor that pnmhost holds, and
// pnmhost takes the maximum from the same bytes.
TEST(InfoCommand, EachFileIsOpenedStatedReadAndClosedOnce)
{
    const char strace[] = "/usr/bin/strace";
    if (access(strace, X_OK) != 0) GTEST_SKIP() << "no " << strace << ": scripts/setup installs it";
    std::string names;
    for (int i = 0; i < 21; ++i) {
        const std::string name = "pnmhost_calls_" + std::to_string(10 + i) + ".pgm";
        writeFixture(name, "P5\n# made here\n3 2\n1023\n"_bytes + std::string(12, '\x02'));
        names += " " + name;
    }
    // Each call's name, counted by what it does; any other call that takes a descriptor or a
    // name counts as itself, but for a mapping of memory (a sanitizer's allocator maps more for
    // more files).
    const auto callsOf = [&](const std::string& files) {
        std::remove("pnmhost_calls.log");
        // LeakSanitizer cannot run under a tracer.
        const PnmhostRun run = runPnmhostAfter(std::string("export ASAN_OPTIONS=detect_leaks=0; timeout -s KILL 60 ") +
                                                   strace + " -f -qq -o pnmhost_calls.log -e trace=%file,%desc env",
                                               "info" + files);
        EXPECT_EQ(run.status, 0) << run.errors;
        std::map<std::string, int> calls;
        std::istringstream log(readFixture("pnmhost_calls.log"));
        for (std::string line; std::getline(log, line);) {
            // "1234  openat(AT_FDCWD, ...", the process number padded to a width, or, for a call
            // another thread broke into, its "<... openat resumed>" later, the same call.
            const std::size_t start = line.find_first_not_of(' ', line.find(' '));
            const std::size_t open = line.find('(', start);
            if (open == std::string::npos || line.compare(start, 4, "<...") == 0) continue;
            const std::string name = line.substr(start, open - start);
            if (name == "mmap" || name == "mmap2") continue;
            const std::map<std::string, std::string> kinds = {
                {"open", "open"},      {"openat", "open"},      {"openat2", "open"},    {"statx", "status"},
                {"fstat", "status"},   {"fstat64", "status"},   {"newfstatat", "status"},
                {"fstatat64", "status"}, {"stat64", "status"},  {"read", "read"},       {"pread64", "read"},
                {"readv", "read"},     {"preadv", "read"},      {"close", "close"}};
            const auto kind = kinds.find(name);
            ++calls[kind != kinds.end() ? kind->second : name];
        }
        std::remove("pnmhost_calls.log");
        return calls;
    };
    const std::map<std::string, int> one = callsOf(" pnmhost_calls_10.pgm");
    std::map<std::string, int> many = callsOf(names);
    ASSERT_FALSE(one.empty()) << "strace traced nothing";
    for (const auto& call : one) many[call.first] -= call.second;
    for (auto call = many.begin(); call != many.end();) {
        call = call->second == 0 ? many.erase(call) : std::next(call);
    }
    const std::map<std::string, int> eachOnce = {{"close", 20}, {"open", 20}, {"read", 20}, {"status", 20}};
    EXPECT_EQ(many, eachOnce);
}

// A Linux name is any bytes: one that is no UTF-8 still makes a line that parses, its stray byte
// written as the escape that gives it back.
TEST(InfoCommand, JsonLineParsesForANameThatIsNoUtf8)
{
    writeFixture("pnmhost_json_\xff.pgm", "P5\n1 1\n255\n\x05");
    const PnmhostRun run = runPnmhost("info --json \"$(printf 'pnmhost_json_\\377.pgm')\"");
    EXPECT_EQ(run.output,
              "{\"file\":\"pnmhost_json_\\udcff.pgm\",\"magic\":\"P5\",\"formatCode\":105,"
              "\"plain\":false,\"width\":1,\"height\":1,\"maxValue\":255,\"bitsPerPixel\":8,"
              "\"imageSize\":4}\n");
    EXPECT_EQ(run.status, 0);
    std::remove("pnmhost_json_\xff.pgm");
}
#endif

}  // namespace
