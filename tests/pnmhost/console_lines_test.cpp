// What pnmhost prints, as the world receives it: every write to standard output and standard
// error checked (a full device, a descriptor open for reading only, a nearly full disk), standard
// descriptors that were closed at the start, names with control bytes, and --quiet.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"
#include "tests/support/full_storage.h"
#include "tests/support/test_folder.h"

#if defined(_WIN32)
#include <windows.h>

#include "toolkit/host/wide_names.h"
#endif

namespace {

const std::string folder = "pnmhost_console";

std::string in(const std::string& name)
{
    return folder + "/" + name;
}

const std::string graymap = "P2\n1 1\n255\n9\n";
// What pnmhost saves for `graymap` as P5: its header comment, then the sample.
const std::string savedGraymap = "P5\n# KORV Labs.\n1 1\n255\n\x09";
const std::string broken = "P5\n2 2\n255\n\x01\x02\x03";

void writeInputs()
{
    freshDirectory(folder);
    freshDirectory(in("out"));
    writeFixture(in("a.pgm"), graymap);
    writeFixture(in("b.pgm"), graymap);
    writeFixture(in("two.pgm"), graymap + graymap);
    writeFixture(in("list"), in("a.pgm") + "\n" + in("b.pgm") + "\n");
}

struct LostCase {
    const char* label;
    const char* arguments;  // IN names are under the test's folder
    bool errorsFull;        // standard error into the full device; else standard output
    int status;
    const char* kept;  // what the stream that is not full holds
};

void PrintTo(const LostCase& c, std::ostream* os)
{
    *os << c.label;
}

const char writeError[] = "pnmhost: write error: No space left on device\n";

const LostCase lostCases[] = {
    {"Info", "info pnmhost_console/a.pgm", false, 1, writeError},
    {"InfoJson", "info --json pnmhost_console/a.pgm", false, 1, writeError},
    {"InfoJsonFromList", "info --json --files-from pnmhost_console/list", false, 1, writeError},
    {"Check", "check pnmhost_console/a.pgm", false, 1, writeError},
    {"Convert", "convert pnmhost_console/a.pgm pnmhost_console/out/a.pgm", false, 1, writeError},
    {"Batch", "convert --jobs 2 --out-dir pnmhost_console/out --to P5 pnmhost_console/a.pgm pnmhost_console/b.pgm",
     false, 1, writeError},
    {"Help", "--help", false, 1, writeError},
    {"CommandHelp", "info --help", false, 1, writeError},
    {"Version", "--version", false, 1, writeError},
    // The image itself is the save's to report, as any OUT that cannot be written.
    {"ImageOnStandardOutput", "convert pnmhost_console/a.pgm - --to P5", false, 1,
     "-: not saved: cannot write: No space left on device\n"},
    // The saved line goes to standard error beside the image on standard output.
    {"SavedLineBesideTheImage", "convert pnmhost_console/a.pgm - --to P5", true, 1, ""},
    {"MoreDataFollows", "check pnmhost_console/two.pgm", true, 1,
     "pnmhost_console/two.pgm: fine: P2, 1 x 1, 1 rows decoded\n"},
    // A usage error keeps its own status.
    {"UsageError", "convert pnmhost_console/a.pgm", true, 2, ""},
};

class LostLines : public testing::TestWithParam<LostCase> {};

// A line the system refused is no success: status 1 (a usage error stays 2) and, when standard
// error can still take it, the reason there, as ls gives it. The work itself is done.
TEST_P(LostLines, FailTheRunAndSayWhy)
{
    if (!haveFullDevice()) GTEST_SKIP() << missingStorage("full device " + fullDevice);
    const LostCase& c = GetParam();
    writeInputs();
    const std::string redirections = c.errorsFull ? ">" + in("kept") + " 2>" + fullDevice
                                                  : ">" + fullDevice + " 2>" + in("kept");
    EXPECT_EQ(runPnmhostRedirected(c.arguments, redirections), c.status);
    const std::string kept = withoutCarriageReturns(readFixture(in("kept")));
    if (std::string(c.label) == "SavedLineBesideTheImage") {
        EXPECT_EQ(readFixture(in("kept")), savedGraymap);
    } else {
        EXPECT_EQ(kept, c.kept);
    }
    if (std::string(c.label) == "Convert") {
        EXPECT_EQ(readFixture(in("out/a.pgm")), savedGraymap);
    }
    if (std::string(c.label) == "Batch") {
        EXPECT_EQ(readFixture(in("out/a.pgm")), savedGraymap);
        EXPECT_EQ(readFixture(in("out/b.pgm")), savedGraymap);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, LostLines, testing::ValuesIn(lostCases),
                         [](const testing::TestParamInfo<LostCase>& info) { return std::string(info.param.label); });

// `info --json --files-from list > index.jsonl` on a disk with room for a few of the lines: the
// lines that did not fit fail the run.
TEST(LostLines, NearlyFullDiskFailsTheIndex)
{
    if (!haveSmallFileSystem()) GTEST_SKIP() << missingStorage("tmpfs at " + smallFileSystem);
    writeInputs();
    std::string list;
    for (int i = 0; i < 400; ++i) {
        const std::string name = in("f" + std::to_string(1000 + i) + ".pgm");
        writeFixture(name, graymap);
        list += name + "\n";
    }
    writeFixture(in("list"), list);
    // Each line is about 160 bytes: the 64 KiB hold the filler and some 50 of them.
    const std::string filler = smallFileSystem + "/pnmhost_filler";
    const std::string index = smallFileSystem + "/pnmhost_index.jsonl";
    writeFixture(filler, std::string(56 * 1024, 'x'));
    const int status = runPnmhostRedirected("info --json --files-from " + in("list"), ">" + index + " 2>" + in("errors"));
    const std::string lines = readFixture(index);
    std::remove(filler.c_str());
    std::remove(index.c_str());
    EXPECT_EQ(status, 1);
    EXPECT_EQ(withoutCarriageReturns(readFixture(in("errors"))), writeError);
    EXPECT_GT(lines.size(), 0u);
    EXPECT_LT(lines.size(), 400u * 150);
}

// --quiet, or -q, silences a conversion that succeeds, alone or in a batch; a failure still
// says what went wrong.
struct QuietCase {
    const char* label;
    const char* arguments;
    const char* errors;
    int status;
};

void PrintTo(const QuietCase& c, std::ostream* os)
{
    *os << c.label;
}

const QuietCase quietCases[] = {
    {"Single", "convert -q pnmhost_console/a.pgm pnmhost_console/out/a.pgm", "", 0},
    {"SingleLong", "convert pnmhost_console/a.pgm pnmhost_console/out/a.pgm --quiet", "", 0},
    {"ToStandardOutput", "convert -q pnmhost_console/a.pgm - --to P5 >pnmhost_console/out/a.pgm", "", 0},
    {"Batch", "convert -q --jobs 2 --out-dir pnmhost_console/out --to P5 pnmhost_console/a.pgm", "", 0},
    {"SingleFailure", "convert -q pnmhost_console/broken.pgm pnmhost_console/out/a.pgm",
     "pnmhost_console/broken.pgm: truncated at row 1 of 2: BadFormat (file ends inside a row)\n", 1},
    {"BatchFailure",
     "convert --quiet --out-dir pnmhost_console/out --to P5 pnmhost_console/broken.pgm pnmhost_console/a.pgm",
     "pnmhost_console/broken.pgm: truncated at row 1 of 2: BadFormat (file ends inside a row)\n", 1},
};

class QuietConvert : public testing::TestWithParam<QuietCase> {};

TEST_P(QuietConvert, PrintsOnlyFailures)
{
    const QuietCase& c = GetParam();
    writeInputs();
    writeFixture(in("broken.pgm"), broken);
    const PnmhostRun run = runPnmhost(c.arguments);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(readFixture(in("out/a.pgm")), c.status == 0 || std::string(c.label) == "BatchFailure" ? savedGraymap : "");
}

INSTANTIATE_TEST_SUITE_P(Conversions, QuietConvert, testing::ValuesIn(quietCases),
                         [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.label); });

#if !defined(_WIN32)

// Standard output open for reading only: every write to it is refused (EBADF).
TEST(LostLines, ReadOnlyStandardOutputIsAWriteError)
{
    writeInputs();
    for (const char* arguments : {"info pnmhost_console/a.pgm", "check pnmhost_console/a.pgm",
                                  "convert --out-dir pnmhost_console/out --to P5 pnmhost_console/a.pgm"}) {
        EXPECT_EQ(runPnmhostRedirected(arguments, "1<" + in("a.pgm") + " 2>" + in("errors")), 1) << arguments;
        EXPECT_EQ(readFixture(in("errors")), "pnmhost: write error: Bad file descriptor\n") << arguments;
    }
    EXPECT_EQ(readFixture(in("out/a.pgm")), savedGraymap);
}

#endif

#if !defined(_WIN32)

// Lines go out many at a time, and only whole: `info` of 1,000 files, each write on standard
// output counted by tests/pnmhost/counted_writes (a console that took a write per character or
// per line is what makes a Windows terminal slow). A run on a busy machine may take seconds, and
// each 50 ms of it may flush once: the bound leaves room for that.
TEST(ConsoleWrites, LinesGoOutManyAtATimeAndWhole)
{
    const std::string library = buildTopPath("libpnmhost_counted_writes.so");
    if (!std::filesystem::exists(library)) GTEST_SKIP() << library << " is not built here";
    writeInputs();
    std::string list;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = in("f" + std::to_string(1000 + i) + ".pgm");
        writeFixture(name, graymap);
        list += name + "\n";
        expected += name + ": P2 plain graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4\n";
    }
    writeFixture(in("list"), list);
    const std::string counts = in("counts");
    const PnmhostRun run = runPnmhostAfter("timeout -s KILL 120 env COUNTED_WRITES_FILE=" + counts +
                                               " LD_PRELOAD=" + library,
                                           "info --files-from " + in("list"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.errors, "");
    std::istringstream numbers(readFixture(counts));
    long outputCalls = -1, outputPartial = -1, errorsCalls = -1, errorsPartial = -1;
    numbers >> outputCalls >> outputPartial >> errorsCalls >> errorsPartial;
    EXPECT_GE(outputCalls, 3);  // 81,000 bytes, never held more than 32 KiB at a time
    EXPECT_LT(outputCalls, 100);
    EXPECT_EQ(outputPartial, 0);
    EXPECT_EQ(errorsCalls, 0);
}

// A finished line does not wait for the run to end: pnmhost waits on a FIFO (IN that nobody
// writes yet) while the line of the file before it is out on the pipe.
TEST(ConsoleWrites, AFinishedLineReachesThePipeWhilePnmhostWaits)
{
    struct WaitCase {
        const char* command;
        const char* firstLine;
        const char* lastLine;
    };
    const WaitCase cases[] = {
        {"info", "pnmhost_console/a.pgm: P2 plain graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4\n",
         "pnmhost_console/fifo.pgm: P2 plain graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4\n"},
        {"check", "pnmhost_console/a.pgm: fine: P2, 1 x 1, 1 rows decoded\n",
         "pnmhost_console/fifo.pgm: fine: P2, 1 x 1, 1 rows decoded\n"},
    };
    for (const WaitCase& c : cases) {
        writeInputs();
        ASSERT_EQ(mkfifo(in("fifo.pgm").c_str(), 0600), 0);
        int status = -1;
        std::thread waiting([&] {
            status = runPnmhostRedirected(std::string(c.command) + " " + in("a.pgm") + " " + in("fifo.pgm"),
                                          "2>" + in("errors") + " | cat >" + in("lines"));
        });
        std::string early;
        for (int wait = 0; wait < 200 && early != c.firstLine; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            early = readFixture(in("lines"));
        }
        // Written with a deadline: a pnmhost that never came to the FIFO fails the test instead of
        // hanging it.
        EXPECT_TRUE(writeIntoFifo(in("fifo.pgm").c_str(), graymap)) << c.command;
        waiting.join();
        EXPECT_EQ(early, c.firstLine) << c.command;
        EXPECT_EQ(readFixture(in("lines")), std::string(c.firstLine) + c.lastLine) << c.command;
        EXPECT_EQ(readFixture(in("errors")), "") << c.command;
        EXPECT_EQ(status, 0) << c.command;
    }
}

#endif

// Standard output and standard error into one file (2>&1): the lines keep the order they were
// printed in, good files' lines on one stream and broken ones' on the other.
TEST(ConsoleWrites, BothStreamsInOneFileKeepTheirOrder)
{
    writeInputs();
    writeFixture(in("broken.pgm"), broken);
    std::string files;
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        const std::string name = in((i % 3 == 1 ? "broken" : "a") + std::string(".pgm"));
        files += " " + name;
        expected += i % 3 == 1 ? name + ": truncated at row 1 of 2: BadFormat (file ends inside a row)\n"
                               : name + ": fine: P2, 1 x 1, 1 rows decoded\n";
    }
    const PnmhostRun run = runPnmhostWithErrors("check" + files);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, expected);
}

// A pixmap of its own for each file, so that a line written into the wrong file shows.
std::string pixmap(int seed)
{
    std::string bytes = "P6\n40 30\n255\n";
    for (int i = 0; i < 40 * 30 * 3; ++i) bytes += static_cast<char>((i * 7 + seed * 13) % 256);
    return bytes;
}

#if defined(_WIN32)

HANDLE inheritableFile(const std::string& name, bool write)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(wideFromUtf8(name).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The process is started without a handle for the stream `closed`, as a parent that closed it
// starts one; given two minutes at most.
int runWithStreamClosed(const std::string& arguments, int closed)
{
    const HANDLE input = inheritableFile(in("a.pgm"), false);
    const HANDLE lines = inheritableFile(in("lines"), true);
    const HANDLE errors = inheritableFile(in("errors"), true);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = closed == 0 ? INVALID_HANDLE_VALUE : input;
    startup.hStdOutput = closed == 1 ? INVALID_HANDLE_VALUE : lines;
    startup.hStdError = closed == 2 ? INVALID_HANDLE_VALUE : errors;
    std::wstring command = wideFromUtf8(buildTopPath("pnmhost.exe") + " " + arguments);
    PROCESS_INFORMATION process{};
    int status = -1;
    if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        DWORD code = 0;
        if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
        } else if (GetExitCodeProcess(process.hProcess, &code)) {
            status = static_cast<int>(code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (const HANDLE file : {input, lines, errors}) CloseHandle(file);
    return status;
}

#else

int runWithStreamClosed(const std::string& arguments, int closed)
{
    const char* const redirections[] = {"0<&- >pnmhost_console/lines 2>pnmhost_console/errors",
                                        ">&- 2>pnmhost_console/errors", "2>&- >pnmhost_console/lines"};
    return runPnmhostRedirected(arguments, redirections[closed]);
}

#endif

// With a standard descriptor closed, pnmhost's own opens (an IN held, an unnamed save, a module
// stream) would take its number, and the lines meant for it would land in the images. Each run
// of a batch on 8 threads and of a single conversion, ten times over, gives the same bytes as a
// run with every stream open. On Windows the process starts without a handle for the stream.
TEST(ClosedDescriptors, OutputsAreTheSameAsWithEveryStreamOpen)
{
    writeInputs();
    freshDirectory(in("in"));
    std::string files;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "p" + std::to_string(100 + i);
        writeFixture(in("in/" + name + ".ppm"), pixmap(i));
        files += " " + in("in/" + name + ".ppm");
        names.push_back(name + ".pgm");
    }
    const std::string batch = "convert --jobs 8 --to P5 --out-dir " + in("out") + files;
    const std::string single = "convert " + in("in/p100.ppm") + " " + in("single.pgm");
    const PnmhostRun reference = runPnmhost(batch);
    ASSERT_EQ(reference.status, 0) << reference.errors;
    ASSERT_EQ(runPnmhost(single).status, 0);
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back(readFixture(in("out/" + name)));
    const std::string expectedSingle = readFixture(in("single.pgm"));
    ASSERT_EQ(pnmSummary(in("single.pgm")).substr(0, 17), "P5 40 x 30 max 25");

    for (const int closed : {1, 2, 0}) {
        for (int round = 0; round < 10; ++round) {
            freshDirectory(in("out"));
            writeFixture(in("lines"), "");
            writeFixture(in("errors"), "");
            ASSERT_EQ(runWithStreamClosed(batch, closed), 0) << "closed " << closed;
            ASSERT_EQ(directoryEntries(in("out")), names) << "closed " << closed;
            for (std::size_t i = 0; i < names.size(); ++i) {
                ASSERT_EQ(readFixture(in("out/" + names[i])), expected[i]) << "closed " << closed << " " << names[i];
            }
            EXPECT_EQ(withoutCarriageReturns(readFixture(in("lines"))), closed == 1 ? "" : reference.output)
                << "closed " << closed;
            EXPECT_EQ(readFixture(in("errors")), "") << "closed " << closed;
            ASSERT_EQ(runWithStreamClosed(single, closed), 0) << "closed " << closed;
            ASSERT_EQ(readFixture(in("single.pgm")), expectedSingle) << "closed " << closed;
        }
    }
}

#if !defined(_WIN32)

// A name's control bytes are escaped in every text line, on standard output and standard error
// alike, so that no name can forge a line or send the terminal an escape sequence; --json keeps
// them as JSON's escapes.
TEST(PrintedNames, ControlBytesAreEscaped)
{
    writeInputs();
    const std::string odd = in("a\nb\x1b[7m\x7f\t.pgm");
    const std::string shown = in("a\\nb\\033[7m\\177\\t.pgm");
    writeFixture(odd, graymap);
    const std::string oddBroken = in("x\ry.pgm");
    writeFixture(oddBroken, broken);
    const std::string quotedOdd = "'" + odd + "'";

    const PnmhostRun info = runPnmhost("info " + quotedOdd);
    EXPECT_EQ(info.output, shown + ": P2 plain graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4\n");
    const PnmhostRun json = runPnmhost("info --json " + quotedOdd);
    EXPECT_EQ(json.output.rfind("{\"file\":\"pnmhost_console/a\\u000ab\\u001b[7m\x7f\\u0009.pgm\",", 0), 0u)
        << json.output;
    const PnmhostRun check = runPnmhost("check " + quotedOdd + " '" + oddBroken + "'");
    EXPECT_EQ(check.output, shown + ": fine: P2, 1 x 1, 1 rows decoded\n");
    EXPECT_EQ(check.errors, in("x\\ry.pgm") + ": truncated at row 1 of 2: BadFormat (file ends inside a row)\n");
    EXPECT_EQ(check.status, 1);
    const PnmhostRun convert = runPnmhost("convert " + quotedOdd + " '" + in("out/c\nd.pgm") + "'");
    EXPECT_EQ(convert.output, shown + ": saved as " + in("out/c\\nd.pgm") + " (P5, 1 x 1, 8 bits per pixel)\n");
    EXPECT_EQ(convert.status, 0);
    EXPECT_EQ(readFixture(in("out/c\nd.pgm")), savedGraymap);
}

#endif

}  // namespace
