// "-" as IN and OUT: standard input and output through pipes and redirections, as netpbm's tools
// are chained, compared byte for byte with the same conversion between files; and what a
// conversion into standard output leaves there when it fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"

namespace {

const char folder[] = "pnmhost_stdio";

std::string in(const std::string& name)
{
    return std::string(folder) + "/" + name;
}

// Raster bytes that Windows's text mode would spoil: a Ctrl-Z ends a text stream there, and a
// line feed gains a CR on the way out or loses one on the way in.
const std::string pixmap2x2 = "P6\n2 2\n255\n\x1a\x0d\x0a\xff\x00\x80\x0d\x0a\x1a\x10\x20\x30"_bytes;
const std::string graymap3x1 = "P5\n3 1\n255\n\x00\x0a\x1a"_bytes;
const std::string bitmap9x1 = "P4\n9 1\n\xa5\x80";

// A pipe or redirection on standard input leaves no file named "-" behind, here or in the
// working directory, which is where a name "-" would be made.
void expectNoFileNamedDash()
{
    EXPECT_FALSE(std::filesystem::exists("-"));
    EXPECT_FALSE(std::filesystem::exists(in("-")));
}

struct StreamCase {
    const char* label;
    std::string bytes;
    const char* options;
    const char* saved;  // the saved line's end
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.label;
}

const StreamCase streamCases[] = {
    {"PixmapToGraymap", pixmap2x2, "--to P5", "(P5, 2 x 2, 8 bits per pixel)"},
    // The pixmap's header is finished by a seek back, which standard output cannot take.
    {"PixmapKeepsItsVariant", pixmap2x2, "", "(P6, 2 x 2, 24 bits per pixel)"},
    {"GraymapToItsPlainForm", graymap3x1, "--ascii", "(P2, 3 x 1, 8 bits per pixel)"},
    {"BitmapToPlainPixmap", bitmap9x1, "--to=P3", "(P3, 9 x 1, 24 bits per pixel)"},
};

class StandardStreams : public testing::TestWithParam<StreamCase> {};

// The bytes of "convert - -" are those of the same conversion between files (OUT .pnm takes IN's
// variant, as "-" does), and the saved line is on standard error.
TEST_P(StandardStreams, ConvertBetweenThemGivesTheFileConversionsBytes)
{
    const StreamCase& c = GetParam();
    freshDirectory(folder);
    writeFixture(in("in.pnm"), c.bytes);
    const std::string options = c.options;
    const PnmhostRun file = runPnmhost("convert " + in("in.pnm") + " " + in("file.pnm") + " " + options);
    ASSERT_EQ(file.status, 0) << file.errors;
    const std::string expected = readFixture(in("file.pnm"));
    const std::string saved = "-: saved as - " + std::string(c.saved) + "\n";

    const PnmhostRun redirected =
        runPnmhost("convert - - " + options + " < " + in("in.pnm") + " > " + in("redirected"));
    EXPECT_EQ(redirected.status, 0);
    EXPECT_EQ(redirected.errors, saved);
    EXPECT_EQ(readFixture(in("redirected")), expected);
    std::vector<std::string> entries{"file.pnm", "in.pnm", "redirected"};
#if !defined(_WIN32)
    // cat on both sides: standard input and output are pipes.
    const PnmhostRun piped = runPnmhostAfter(
        "cat " + in("in.pnm") + " |", "convert - - " + options + " 2>" + in("errors") + " | cat > " + in("piped"));
    EXPECT_EQ(piped.errors, "");
    EXPECT_EQ(readFixture(in("errors")), saved);
    EXPECT_EQ(readFixture(in("piped")), expected);
    entries = {"errors", "file.pnm", "in.pnm", "piped", "redirected"};
#endif
    EXPECT_EQ(directoryEntries(folder), entries);
    expectNoFileNamedDash();
}

INSTANTIATE_TEST_SUITE_P(Conversions, StandardStreams, testing::ValuesIn(streamCases),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.label); });

struct ReadCase {
    const char* label;
    const char* command;
    std::string bytes;
    const char* output;
    const char* errors;
    int status;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.label;
}

const ReadCase readCases[] = {
    {"Info", "info -", pixmap2x2, "-: P6 raw pixmap, 2 x 2, maximum 255, 24 bits per pixel, image size 16\n", "", 0},
    {"InfoJson", "info --json -", graymap3x1,
     "{\"file\":\"-\",\"magic\":\"P5\",\"formatCode\":105,\"plain\":false,\"width\":3,\"height\":1,"
     "\"maxValue\":255,\"bitsPerPixel\":8,\"imageSize\":4}\n",
     "", 0},
    {"InfoRefused", "info -", "hello\n", "", "-: refused: BadFormat (not a PNM file)\n", 1},
    {"Check", "check -", pixmap2x2, "-: fine: P6, 2 x 2, 2 rows decoded\n", "", 0},
    {"CheckTwoImages", "check -", bitmap9x1 + bitmap9x1, "-: fine: P4, 9 x 1, 1 rows decoded\n",
     "-: more data follows the first image; only the first is read\n", 0},
    {"CheckTruncated", "check -", "P5\n2 2\n255\n\x01\x02\x03", "",
     "-: truncated at row 1 of 2: BadFormat (file ends inside a row)\n", 1},
};

class ReadStandardInput : public testing::TestWithParam<ReadCase> {};

// The same lines whether standard input is a regular file the shell opened or a pipe.
TEST_P(ReadStandardInput, DescribesAndChecksWhatComes)
{
    const ReadCase& c = GetParam();
    freshDirectory(folder);
    writeFixture(in("in.pnm"), c.bytes);
    std::vector<PnmhostRun> runs{runPnmhost(std::string(c.command) + " < " + in("in.pnm"))};
#if !defined(_WIN32)
    runs.push_back(runPnmhostAfter("cat " + in("in.pnm") + " |", c.command));
#endif
    for (const PnmhostRun& run : runs) {
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.status, c.status);
    }
    EXPECT_EQ(directoryEntries(folder), std::vector<std::string>{"in.pnm"});
    expectNoFileNamedDash();
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadStandardInput, testing::ValuesIn(readCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

// One run's standard output piped into another's standard input, through sh or the Windows
// command interpreter alike.
TEST(StandardStreamsPipe, OneRunFeedsTheNext)
{
    freshDirectory(folder);
    writeFixture(in("in.ppm"), pixmap2x2);
    const std::string convert = pnmhostCommand("convert " + in("in.ppm") + " - --to P5") + " 2>" + in("errors") + " |";
    const PnmhostRun check = runPnmhostAfter(convert, "check -");
    EXPECT_EQ(check.output, "-: fine: P5, 2 x 2, 2 rows decoded\n");
    EXPECT_EQ(check.errors, "");
    EXPECT_EQ(check.status, 0);
    // A Windows program's message lines end in CR LF.
    std::string errors;
    for (const char c : readFixture(in("errors"))) {
        if (c != '\r') errors += c;
    }
    EXPECT_EQ(errors, in("in.ppm") + ": saved as - (P5, 2 x 2, 8 bits per pixel)\n");
    const PnmhostRun info = runPnmhostAfter(convert, "info -");
    EXPECT_EQ(info.output, "-: P5 raw graymap, 2 x 2, maximum 255, 8 bits per pixel, image size 8\n");
    EXPECT_EQ(info.status, 0);
    expectNoFileNamedDash();
}

// An IN refused before or during its load gets nothing onto standard output: the save is
// complete before any of it is copied there.
TEST(StandardStreamsFailure, RefusedInputWritesNothing)
{
    freshDirectory(folder);
    writeFixture(in("text"), "hello\n");
    // Two rows, the second short: the save has started on the first when the load fails.
    writeFixture(in("short.pgm"), "P5\n2 2\n255\n\x01\x02\x03");
    const char* cases[][2] = {{"text", "-: refused: BadFormat (not a PNM file)\n"},
                              {"short.pgm", "-: truncated at row 1 of 2: BadFormat (file ends inside a row)\n"}};
    for (const auto& c : cases) {
        const PnmhostRun run = runPnmhost("convert - - --to P6 < " + in(c[0]) + " > " + in("out"));
        EXPECT_EQ(run.errors, c[1]);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(readFixture(in("out")), "") << c[0];
    }
    expectNoFileNamedDash();
}

#if !defined(_WIN32)

// A 1.5 MB graymap: more than a pipe holds, so a reader that goes away is noticed mid-copy.
std::string largeGraymap()
{
    std::string bytes = "P5\n1500 1000\n255\n";
    for (int i = 0; i < 1500 * 1000; ++i) bytes += static_cast<char>(i % 251);
    return bytes;
}

struct FailureCase {
    const char* label;
    const char* temporaryFolder;  // TMPDIR, in the test's folder
    const char* target;           // what standard output is, in the test's folder
    const char* errors;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.label;
}

const FailureCase failureCases[] = {
    {"NoTemporaryFolder", "missing", "out", "-: not saved: cannot make a temporary folder: No such file or directory\n"},
    {"FullDevice", "tmp", "full", "-: not saved: cannot write: No space left on device\n"},
    {"ReaderGoesAway", "tmp", "fifo", "-: not saved: cannot write: Broken pipe\n"},
};

class StandardOutputFailure : public testing::TestWithParam<FailureCase> {};

// A save that cannot reach standard output fails with status 1 and a line that says why, and
// leaves nothing among the temporary files; a reader that goes away ends no process.
TEST_P(StandardOutputFailure, SaysWhyAndLeavesNothing)
{
    const FailureCase& c = GetParam();
    freshDirectory(folder);
    freshDirectory(in("tmp"));
    writeFixture(in("in.pgm"), largeGraymap());
    const std::string target = c.target;
    if (target == "full" && mknod(in("full").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a full device here (needs root)";
    }
    std::thread reader;
    if (target == "fifo") {
        ASSERT_EQ(mkfifo(in("fifo").c_str(), 0600), 0);
        // Opens once pnmhost's shell opens the other end, and closes unread.
        reader = std::thread([] { close(open(in("fifo").c_str(), O_RDONLY)); });
    }
    const PnmhostRun run = runPnmhostAfter("TMPDIR=" + in(c.temporaryFolder),
                                           "convert " + in("in.pgm") + " - > " + in(target));
    if (reader.joinable()) reader.join();
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(directoryEntries(in("tmp")), std::vector<std::string>{});
    expectNoFileNamedDash();
}

INSTANTIATE_TEST_SUITE_P(Targets, StandardOutputFailure, testing::ValuesIn(failureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

#endif

// A list's line "-" names a file of that name: never standard input, which here holds an image,
// and which holds the list itself when the list comes from there.
TEST(StandardStreamsList, ADashInAListIsAFile)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap3x1);
    writeFixture(in("list.txt"), "-\n");
    const PnmhostRun fromFile = runPnmhost("info --files-from " + in("list.txt") + " < " + in("in.pgm"));
    EXPECT_EQ(fromFile.output, "");
    EXPECT_EQ(fromFile.errors, "./-: cannot open: OpenFailed (No such file or directory)\n");
    EXPECT_EQ(fromFile.status, 1);
    const PnmhostRun fromInput = runPnmhost("check --files-from - < " + in("list.txt"));
    EXPECT_EQ(fromInput.errors, "./-: cannot open: OpenFailed (No such file or directory)\n");
    EXPECT_EQ(fromInput.status, 1);
}

}  // namespace
