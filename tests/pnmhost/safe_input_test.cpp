// What pnmhost reads as IN: pipes and FIFOs read once, a file renamed over IN while pnmhost
// reads it, and messages that say why a file could not be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "filter/protocol.h"
#include "tests/pnmhost/other_user.h"
#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"
#include "tests/support/test_folder.h"
#include "tools/pnmhost/engine/load_problem.h"

namespace {

const char folder[] = "pnmhost_safe_in";

std::string in(const std::string& name)
{
    return std::string(folder) + "/" + name;
}

const std::string graymap2x2 = "P5\n2 2\n255\n\x01\x02\x03\x04";

struct MessageCase {
    const char* label;
    const char* file;
    std::string bytes;  // empty: no file is written
    const char* errors;  // after "FILE: "
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.label;
}

class InputMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(InputMessage, SaysWhy)
{
    const MessageCase& c = GetParam();
    freshDirectory(folder);
    freshDirectory(in("folder.pgm"));
    if (!c.bytes.empty()) writeFixture(in(c.file), c.bytes);
    const PnmhostRun run = runPnmhost("check " + in(c.file));
    EXPECT_EQ(run.errors, in(c.file) + ": " + c.errors);
    EXPECT_EQ(run.status, 1);
}

const MessageCase messageCases[] = {
    {"Missing", "missing.pgm", "", "cannot open: OpenFailed (No such file or directory)\n"},
    {"Folder", "folder.pgm", "", "cannot open: OpenFailed (Is a directory)\n"},
    {"BitmapEndsEarly", "short.pbm", "P1\n4 2\n0101\n01", "truncated at row 1 of 2: BadFormat (file ends inside a row)\n"},
};
INSTANTIATE_TEST_SUITE_P(Messages, InputMessage, testing::ValuesIn(messageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.label); });

// The message parts pnmhost builds from what the host saw of a failed load.
struct ProblemCase {
    const char* label;
    bool readFailed;
    bool changed;
    const char* line;
};

void PrintTo(const ProblemCase& c, std::ostream* os)
{
    *os << c.label;
}

class LoadProblem : public testing::TestWithParam<ProblemCase> {};

TEST_P(LoadProblem, TellsAReadErrorAndAChangedFileFromATruncation)
{
    const ProblemCase& c = GetParam();
    LoadOutcome outcome{};
    outcome.infoResult = Success;
    outcome.loadResult = BadFormat;
    outcome.info.formatCode = BinaryGraymap;
    outcome.info.height = 8;
    outcome.rowsReceived = 3;
    outcome.readFailed = c.readFailed;
    outcome.changedWhileRead = c.changed;
    EXPECT_EQ(loadProblemLine("a.pgm", "no such file", outcome), c.line);
}

const ProblemCase problemCases[] = {
    {"Truncated", false, false, "a.pgm: truncated at row 3 of 8: BadFormat (file ends inside a row)"},
    {"ReadError", true, false, "a.pgm: read error at row 3 of 8: BadFormat (the system could not read the file)"},
    {"Changed", false, true, "a.pgm: refused: a.pgm changed while it was read"},
};
INSTANTIATE_TEST_SUITE_P(Outcomes, LoadProblem, testing::ValuesIn(problemCases),
                         [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.label); });

#if !defined(_WIN32)

TEST(SafeInput, UnreadableFileSaysPermissionDenied)
{
    const std::string why = whyNotAsOtherUser();
    if (!why.empty()) GTEST_SKIP() << why;
    freshDirectory(folder);
    writeFixture(in("secret.pgm"), graymap2x2);
    chmod(in("secret.pgm").c_str(), 0600);
    const PnmhostRun run = runPnmhostAsOtherUser("", "check " + in("secret.pgm"));
    EXPECT_EQ(run.errors, in("secret.pgm") + ": cannot open: OpenFailed (Permission denied)\n");
    EXPECT_EQ(run.status, 1);
}

// A file the system refuses to read: the process's own memory file answers an I/O error at its
// start. Every command says so, none calls it a bad or truncated file.
TEST(SafeInput, ReadErrorIsNoTruncation)
{
    freshDirectory(folder);
    ASSERT_EQ(symlink("/proc/self/mem", in("mem").c_str()), 0);
    for (const char* command : {"check ", "info ", "convert "}) {
        const bool convert = command[0] == 'c' && command[1] == 'o';
        const PnmhostRun run = runPnmhost(command + in("mem") + (convert ? " " + in("out.pgm") : ""));
        EXPECT_EQ(run.errors, in("mem") + ": read error: ReadFailed (the system could not read the file)\n") << command;
        EXPECT_EQ(run.status, 1);
    }
    EXPECT_EQ(directoryEntries(folder), std::vector<std::string>{"mem"});
}

// Standard input from a pipe, as /dev/stdin: described and loaded from one copy, for check and
// for convert.
TEST(SafeInput, StandardInputFromAPipe)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap2x2);
    const PnmhostRun check = runPnmhostAfter("cat " + in("in.pgm") + " |", "check /dev/stdin");
    EXPECT_EQ(check.output, "/dev/stdin: fine: P5, 2 x 2, 2 rows decoded\n");
    EXPECT_EQ(check.errors, "");
    EXPECT_EQ(check.status, 0);
    const PnmhostRun convert = runPnmhostAfter("cat " + in("in.pgm") + " |", "convert /dev/stdin " + in("out.pgm"));
    EXPECT_EQ(convert.status, 0) << convert.errors;
    EXPECT_EQ(pnmSummary(in("out.pgm")), "P5 2 x 2 max 255: 1 2 3 4");
}

// A FIFO can be opened for reading once only; pnmhost reads it once, whatever the command.
TEST(SafeInput, FifoIsReadOnce)
{
    freshDirectory(folder);
    ASSERT_EQ(mkfifo(in("fifo").c_str(), 0600), 0);
    const char* commands[][2] = {{"check ", ": fine: P5, 2 x 2, 2 rows decoded\n"},
                                 {"info ", ": P5 raw graymap, 2 x 2, maximum 255, 8 bits per pixel, image size 8\n"},
                                 {"convert ", ""}};
    for (const auto& command : commands) {
        // A pnmhost that never opens the FIFO fails the test in seconds rather than hanging it.
        bool written = false;
        std::thread writer([&] { written = writeIntoFifo(in("fifo").c_str(), graymap2x2); });
        const bool convert = command[1][0] == '\0';
        const PnmhostRun run = runPnmhost(command[0] + in("fifo") + (convert ? " " + in("out.pgm") : ""));
        writer.join();
        EXPECT_TRUE(written) << command[0] << "never opened the FIFO";
        EXPECT_EQ(run.status, 0) << command[0] << run.errors;
        if (convert) {
            EXPECT_EQ(pnmSummary(in("out.pgm")), "P5 2 x 2 max 255: 1 2 3 4");
        } else {
            EXPECT_EQ(run.output, in("fifo") + command[1]);
        }
    }
}

// With /proc hidden (a mount namespace of its own, an empty tmpfs on /proc) a FIFO's copy is a
// named file that nothing holds, which the module opens by its name; a file pnmhost holds is
// still read through its descriptor. Each is described as with /proc, and the copy is gone.
TEST(SafeInput, InfoWithoutProcDescribesTheHeldFileAndTheNamedCopy)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized pnmhost needs /proc";
#endif
    if (std::system("/usr/bin/unshare --mount true") != 0) {
        GTEST_SKIP() << "no mount namespace to hide /proc in: unshare --mount needs root";
    }
    freshDirectory(folder);
    freshDirectory(in("tmp"));
    writeFixture(in("file.pgm"), "P5\n2 1\n1000\n\x01\x02\x03\x04"_bytes);
    ASSERT_EQ(mkfifo(in("fifo").c_str(), 0600), 0);
    bool written = false;
    std::thread writer([&] { written = writeIntoFifo(in("fifo").c_str(), graymap2x2); });
    char here[4096];
    const std::string module = std::string(getcwd(here, sizeof here)) + "/" + buildTopPath("libpnmfilter.so");
    const std::string withoutProc =
        "/usr/bin/unshare --mount --propagation private /bin/sh -c 'mount -t tmpfs none /proc && exec \"$@\"' sh env";
    const PnmhostRun run = runPnmhostAfter("TMPDIR=" + in("tmp") + " " + withoutProc,
                                           "--module " + module + " info " + in("file.pgm") + " " + in("fifo"));
    writer.join();
    EXPECT_TRUE(written) << "pnmhost never opened the FIFO";
    EXPECT_EQ(run.output,
              in("file.pgm") + ": P5 raw graymap, 2 x 1, maximum 1000 reduced to 8 bits, 8 bits per pixel, image size 4\n" +
                  in("fifo") + ": P5 raw graymap, 2 x 2, maximum 255, 8 bits per pixel, image size 8\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(directoryEntries(in("tmp")), std::vector<std::string>{});
}

// IN swapped again and again between files of other sizes and depths while pnmhost reads it:
// never a crash or a sanitizer's report; each run converts one of the files whole or refuses.
TEST(SafeInput, FileRenamedOverInWhileReadIsConvertedOrRefused)
{
    freshDirectory(folder);
    std::string pixmap = "P6\n300 200\n255\n";
    for (int i = 0; i < 300 * 200 * 3; ++i) pixmap += static_cast<char>(i % 256);
    std::string graymap = "P5\n300 200\n255\n";
    for (int i = 0; i < 300 * 200; ++i) graymap += static_cast<char>(i % 241);
    const std::string sources[] = {pixmap, graymap, "P4\n8 1\n\xa5", "P5\n4000 1\n255\n" + std::string(4000, '\x10')};
    for (std::size_t i = 0; i < 4; ++i) writeFixture(in("source" + std::to_string(i)), sources[i]);
    writeFixture(in("in.pnm"), sources[0]);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (std::size_t turn = 0; !stop; ++turn) {
            const std::string source = in("source" + std::to_string(turn % 4));
            link(source.c_str(), in("next").c_str());
            std::rename(in("next").c_str(), in("in.pnm").c_str());
        }
    });
    const std::vector<std::string> fine = {
        in("in.pnm") + ": fine: P6, 300 x 200, 200 rows decoded\n",
        in("in.pnm") + ": fine: P5, 300 x 200, 200 rows decoded\n",
        in("in.pnm") + ": fine: P4, 8 x 1, 1 rows decoded\n",
        in("in.pnm") + ": fine: P5, 4000 x 1, 1 rows decoded\n",
    };
    std::vector<std::string> sourceSummaries;
    for (std::size_t i = 0; i < 4; ++i) sourceSummaries.push_back(pnmSummary(in("source" + std::to_string(i))));
    int converted = 0;
    for (int run = 0; run < 300; ++run) {
        const bool check = run % 3 != 0;
        const PnmhostRun result =
            runPnmhost(check ? "check " + in("in.pnm") : "convert " + in("in.pnm") + " " + in("out.pnm"));
        ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status << ": " << result.errors;
        if (result.status == 0) {
            ++converted;
            const std::vector<std::string>& expected = check ? fine : sourceSummaries;
            const std::string got = check ? result.output : pnmSummary(in("out.pnm"));
            EXPECT_NE(std::find(expected.begin(), expected.end(), got), expected.end()) << got;
        } else {
            EXPECT_EQ(result.errors, in("in.pnm") + ": refused: " + in("in.pnm") + " changed while it was read\n");
        }
    }
    stop = true;
    swapper.join();
    EXPECT_GT(converted, 0);
}

// IN rewritten in place (the same file, so no open can pin it) between a graymap and a pixmap of
// one size: the rows the module delivers may be of the other depth than the bitmap made for the
// first description, which the host must catch before it copies them. Torn files in between may
// be refused for anything; no run may crash.
TEST(SafeInput, FileRewrittenInPlaceWhileReadNeverCrashes)
{
    freshDirectory(folder);
    std::string pixmap = "P6\n300 200\n255\n";
    for (int i = 0; i < 300 * 200 * 3; ++i) pixmap += static_cast<char>(i % 256);
    std::string graymap = "P5\n300 200\n255\n";
    for (int i = 0; i < 300 * 200; ++i) graymap += static_cast<char>(i % 256);
    writeFixture(in("in.pnm"), graymap);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (std::size_t turn = 0; !stop; ++turn) {
            const std::string& bytes = turn % 2 == 0 ? pixmap : graymap;
            const int file = open(in("in.pnm").c_str(), O_WRONLY);
            if (file < 0) continue;
            if (write(file, bytes.data(), bytes.size()) < 0) break;
            if (ftruncate(file, static_cast<off_t>(bytes.size())) != 0) break;
            close(file);
        }
    });
    int refusedAsChanged = 0;
    for (int run = 0; run < 200; ++run) {
        const PnmhostRun result = runPnmhost(run % 2 == 0 ? "check " + in("in.pnm")
                                                          : "convert " + in("in.pnm") + " " + in("out.pnm"));
        ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status << ": " << result.errors;
        if (result.errors.find("changed while it was read") != std::string::npos) ++refusedAsChanged;
    }
    stop = true;
    writer.join();
    std::printf("%d of 200 runs refused IN as changed while it was read\n", refusedAsChanged);
}

// IN rewritten in place at the load, after every fltInfo of it, in every run: the build's module
// wrapped so that each fltLoad first writes other bytes over IN. A graymap of maximum 1 becomes a
// bitmap of the same size and file length, with the same palette of two entries, so that only
// the strip buffer (8 bytes a row where the host's rows hold 64) tells: each command that loads,
// by each of pnmhost's ways of loading, refuses it as changed, reads past no buffer and saves
// nothing. With the bytes unchanged the same module converts, so the wrapping is no refusal.
TEST(SafeInput, GraymapRewrittenToABitmapAtTheLoadIsRefusedAsChanged)
{
    freshDirectory(folder);
    const std::string graymap = "P5\n64 2\n1\n" + std::string(128, '\x01');
    std::string bitmap = "P4\n64 2\n" + std::string(16, '\x0f');
    bitmap.resize(graymap.size(), '\x11');
    writeFixture(in("bitmap.pbm"), bitmap);
    writeFixture(in("graymap.pgm"), graymap);
    const std::string module = "--module " + buildTopPath("libpnmhost_rewriting_module.so") + " ";

    writeFixture(in("in.pgm"), graymap);
    const PnmhostRun unchanged = runPnmhostAfter("REWRITTEN_IN_BYTES=" + in("graymap.pgm"),
                                                 module + "convert " + in("in.pgm") + " " + in("same.pgm"));
    EXPECT_EQ(unchanged.errors, "");
    EXPECT_EQ(unchanged.status, 0);
    EXPECT_EQ(pnmSummary(in("same.pgm")), pnmSummary(in("graymap.pgm")));
    std::remove(in("same.pgm").c_str());

    freshDirectory(in("out"));
    const std::string commands[] = {
        "check " + in("in.pgm"),
        "convert " + in("in.pgm") + " " + in("out.pgm"),      // streamed from load to save
        "convert " + in("in.pgm") + " " + in("out.bmp"),      // the whole image, then a BMP
        "convert --to P5 --out-dir " + in("out") + " " + in("in.pgm"),  // a batch
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        writeFixture(in("in.pgm"), graymap);
        const PnmhostRun run = runPnmhostAfter("REWRITTEN_IN_BYTES=" + in("bitmap.pbm"), module + command);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, in("in.pgm") + ": refused: " + in("in.pgm") + " changed while it was read\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(readFixture(in("in.pgm")), bitmap);  // the load did find the bitmap
    }
    EXPECT_EQ(directoryEntries(folder), (std::vector<std::string>{"bitmap.pbm", "graymap.pgm", "in.pgm", "out/"}));
    EXPECT_EQ(directoryEntries(in("out")), std::vector<std::string>{});
}

// Every IN is let go once done with: with room for 64 descriptors, a hundred files pass through
// each command, a batch of several threads included, and each one is fine.
TEST(SafeInput, EveryInIsClosedAfterItsFile)
{
    freshDirectory(in("many"));
    freshDirectory(in("many/out"));
    std::string files;
    std::string fineLines;
    for (int i = 0; i < 100; ++i) {
        const std::string name = in("many/f" + std::to_string(100 + i) + ".pgm");
        writeFixture(name, graymap2x2);
        files += " " + name;
        fineLines += name + ": fine: P5, 2 x 2, 2 rows decoded\n";
    }
    const std::string limit = "ulimit -n 64;";
    const PnmhostRun check = runPnmhostAfter(limit, "check" + files);
    EXPECT_EQ(check.errors, "");
    EXPECT_EQ(check.output, fineLines);
    EXPECT_EQ(check.status, 0);
    const PnmhostRun info = runPnmhostAfter(limit, "info" + files);
    EXPECT_EQ(info.errors, "");
    EXPECT_EQ(std::count(info.output.begin(), info.output.end(), '\n'), 100);
    EXPECT_EQ(info.status, 0);
    for (const char* jobs : {"1", "4"}) {
        const PnmhostRun convert =
            runPnmhostAfter(limit, std::string("convert --jobs ") + jobs + " --to P5 --out-dir " + in("many/out") + files);
        EXPECT_EQ(convert.errors, "") << jobs;
        EXPECT_EQ(std::count(convert.output.begin(), convert.output.end(), '\n'), 100) << jobs;
        EXPECT_EQ(convert.status, 0) << jobs;
        EXPECT_EQ(directoryEntries(in("many/out")).size(), 100u) << jobs;
    }
}

#endif

}  // namespace
