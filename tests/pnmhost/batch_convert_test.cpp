// pnmhost convert --jobs: a batch on several threads, each with its own host context, through the
// one loaded module; one broken file among good ones.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"

namespace {

// Five files for three threads, with the broken one in the middle: its failure must not stop the
// files after it, and the output must not depend on which thread got which file.
TEST(BatchConvert, GoodFilesAreSavedAndTheBrokenOneIsReported)
{
    freshDirectory("pnmhost_batch/in");
    freshDirectory("pnmhost_batch/out");
    // The length is given because the samples contain zero bytes: 11 bytes of header and 6 of
    // raster.
    writeFixture("pnmhost_batch/in/a.ppm", std::string("P6\n2 1\n255\n\xff\x00\x00\x80\x80\x80", 17));
    writeFixture("pnmhost_batch/in/b.pbm", "P1\n3 1\n1 0 1\n");
    // Two rows of two samples need 4 bytes and only 3 are there: the first row is whole and the
    // second is cut.
    writeFixture("pnmhost_batch/in/broken.pgm", "P5\n2 2\n255\n\x01\x02\x03");
    writeFixture("pnmhost_batch/in/c.pgm", "P2\n2 2\n15\n0 5\n10 15\n");
    writeFixture("pnmhost_batch/in/d.pgm", std::string("P5\n3 1\n255\n\x00\x7f\xff", 14));
    const PnmhostRun run = runPnmhost(
        "convert --jobs 3 --out-dir pnmhost_batch/out --to P5 pnmhost_batch/in/a.ppm "
        "pnmhost_batch/in/b.pbm pnmhost_batch/in/broken.pgm pnmhost_batch/in/c.pgm "
        "pnmhost_batch/in/d.pgm");
    // In the order given, whichever thread finished first.
    EXPECT_EQ(run.output,
              "pnmhost_batch/in/a.ppm: saved as pnmhost_batch/out/a.pgm (P5, 2 x 1, 8 bits per pixel)\n"
              "pnmhost_batch/in/b.pbm: saved as pnmhost_batch/out/b.pgm (P5, 3 x 1, 8 bits per pixel)\n"
              "pnmhost_batch/in/c.pgm: saved as pnmhost_batch/out/c.pgm (P5, 2 x 2, 8 bits per pixel)\n"
              "pnmhost_batch/in/d.pgm: saved as pnmhost_batch/out/d.pgm (P5, 3 x 1, 8 bits per pixel)\n");
    EXPECT_EQ(run.errors,
              "pnmhost_batch/in/broken.pgm: truncated at row 1 of 2: BadFormat (file ends inside a row)\n");
    // One failed file is enough for status 1, although the other four were saved. Usage errors end
    // with 2 instead.
    EXPECT_EQ(run.status, 1);
    // No broken.pgm may be left behind, not even a partial one.
    EXPECT_EQ(directoryEntries("pnmhost_batch/out"),
              (std::vector<std::string>{"a.pgm", "b.pgm", "c.pgm", "d.pgm"}));
    // Pure red turns into gray 76, about 0.299 x 255, and the gray pixel 0x80 keeps its 128.
    EXPECT_EQ(pnmSummary("pnmhost_batch/out/a.pgm"), "P5 2 x 1 max 255: 76 128");
    // A 1 in a bitmap is black, so 1 0 1 becomes 0 255 0.
    EXPECT_EQ(pnmSummary("pnmhost_batch/out/b.pgm"), "P5 3 x 1 max 255: 0 255 0");
    // The maximum 15 is carried over and the samples are not stretched to 255.
    EXPECT_EQ(pnmSummary("pnmhost_batch/out/c.pgm"), "P5 2 x 2 max 15: 0 5 10 15");
    EXPECT_EQ(pnmSummary("pnmhost_batch/out/d.pgm"), "P5 3 x 1 max 255: 0 127 255");
}

// More threads than files, and a batch of one thread, come out the same.
TEST(BatchConvert, ThreadCountDoesNotChangeTheResult)
{
    // The options joined to their values and after the files, as well as before them apart.
    const std::string files = " pnmhost_batch_jobs/x.pgm pnmhost_batch_jobs/y.pgm ";
    const std::string commands[] = {
        "convert --jobs 1 --out-dir pnmhost_batch_jobs --to P4" + files,
        "convert" + files + "--jobs=8 --out-dir=pnmhost_batch_jobs --to=P4",
    };
    for (const std::string& command : commands) {
        // Emptied for each command, so that the second run cannot pass on files the first one
        // left. The results may share the folder with the inputs because they end in .pbm.
        freshDirectory("pnmhost_batch_jobs");
        writeFixture("pnmhost_batch_jobs/x.pgm", "P2\n1 1\n255\n9\n");
        writeFixture("pnmhost_batch_jobs/y.pgm", "P2\n1 1\n255\n200\n");
        const PnmhostRun run = runPnmhost(command);
        EXPECT_EQ(run.status, 0) << command << ": " << run.errors;
        // The dark sample 9 becomes a black pixel, written as 1, and 200 below becomes white,
        // written as 0.
        EXPECT_EQ(pnmSummary("pnmhost_batch_jobs/x.pbm"), "P4 1 x 1 max 1: 1") << command;
        EXPECT_EQ(pnmSummary("pnmhost_batch_jobs/y.pbm"), "P4 1 x 1 max 1: 0") << command;
    }
}

// The label doubles as the test's name, so it may hold only letters and digits and must be unique.
struct OutDirCase {
    const char* label;
    const char* outDir;
    const char* firstLine;
};

// GoogleTest finds this function by its name and argument types and uses it to show the parameter;
// without it, it would print the struct's raw bytes.
void PrintTo(const OutDirCase& c, std::ostream* os)
{
    *os << c.label;
}

class BatchOutDir : public testing::TestWithParam<OutDirCase> {};

// Every file would fail alike: one usage error, and no file is read.
TEST_P(BatchOutDir, UnusableFolderIsOneUsageError)
{
    const OutDirCase& c = GetParam();
    freshDirectory("pnmhost_batch_dir");
    writeFixture("pnmhost_batch_dir/a.pgm", "P2\n1 1\n255\n9\n");
    writeFixture("pnmhost_batch_dir/b.pgm", "P2\n1 1\n255\n9\n");
    writeFixture("pnmhost_batch_dir/file", "");
    const PnmhostRun run = runPnmhost(std::string("convert --to P5 --out-dir ") + c.outDir +
                                      " pnmhost_batch_dir/a.pgm pnmhost_batch_dir/b.pgm");
    // Only the first line is compared, so further lines may follow it. With no line feed at all,
    // find() gives npos, adding 1 wraps to 0, and the empty string fails the comparison.
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n') + 1), c.firstLine);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 2);
}

// The empty name is written as a pair of quotes because the command passes through a shell, which
// would otherwise drop the argument.
const OutDirCase outDirCases[] = {
    {"Missing", "pnmhost_batch_dir/nowhere", "pnmhost: --out-dir pnmhost_batch_dir/nowhere: No such file or directory\n"},
    {"NotAFolder", "pnmhost_batch_dir/file", "pnmhost: --out-dir pnmhost_batch_dir/file is not a folder\n"},
    {"Empty", "\"\"", "pnmhost: --out-dir needs the name of a folder, not an empty one\n"},
};
INSTANTIATE_TEST_SUITE_P(Folders, BatchOutDir, testing::ValuesIn(outDirCases),
                         [](const testing::TestParamInfo<OutDirCase>& info) { return std::string(info.param.label); });

#if !defined(_WIN32)

// The second file is a FIFO nobody writes yet, so the batch waits there: the first file's line
// must be out by then.
TEST(BatchConvert, EachLineIsPrintedOnceItsFileIsDone)
{
    freshDirectory("pnmhost_batch_early");
    writeFixture("pnmhost_batch_early/a.pgm", "P2\n1 1\n255\n9\n");
    ASSERT_EQ(mkfifo("pnmhost_batch_early/b.pgm", 0600), 0);
    freshDirectory("pnmhost_batch_early/out");
    PnmhostRun run;
    std::thread batch([&] {
        run = runPnmhost("convert --to P5 --out-dir pnmhost_batch_early/out pnmhost_batch_early/a.pgm "
                         "pnmhost_batch_early/b.pgm >pnmhost_batch_early/lines");
    });
    const std::string first = "pnmhost_batch_early/a.pgm: saved as pnmhost_batch_early/out/a.pgm (P5, 1 x 1, 8 bits per pixel)\n";
    std::string early;
    for (int wait = 0; wait < 200 && early != first; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        early = readFixture("pnmhost_batch_early/lines");
    }
    // The FIFO is opened with a deadline: a pnmhost that died, or never came to it, fails the test
    // instead of hanging it.
    EXPECT_TRUE(writeIntoFifo("pnmhost_batch_early/b.pgm", "P2\n1 1\n255\n7\n"));
    batch.join();
    EXPECT_EQ(early, first);
    EXPECT_EQ(readFixture("pnmhost_batch_early/lines"),
              first + "pnmhost_batch_early/b.pgm: saved as pnmhost_batch_early/out/b.pgm (P5, 1 x 1, 8 bits per pixel)\n");
    EXPECT_EQ(run.status, 0) << run.errors;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// With 1 GB of address space, 256 threads of 256 MiB stacks cannot all start (three do, and
// leave room for the files' buffers): the batch runs on those, says so, and converts every file.
TEST(BatchConvert, ThreadsTheSystemRefusesAreDoneWithout)
{
    freshDirectory("pnmhost_batch_limit");
    freshDirectory("pnmhost_batch_limit/out");
    std::string files;
    std::string lines;
    // 300 files are more than the 256 threads asked for, so the number of files is no reason to
    // start fewer. Counting from 1000 keeps the names equally long.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "pnmhost_batch_limit/f" + std::to_string(1000 + i) + ".pgm";
        writeFixture(name, "P2\n1 1\n255\n9\n");
        files += " " + name;
        lines += name + ": saved as pnmhost_batch_limit/out/f" + std::to_string(1000 + i) +
                 ".pgm (P5, 1 x 1, 8 bits per pixel)\n";
    }
    // Both limits are in KiB: four stacks of 262144 make 1048576, more than the 1000000 allowed,
    // while three make 786432. They are set in the shell that starts the program, so the test
    // process itself is not limited.
    const PnmhostRun run = runPnmhostAfter("ulimit -s 262144; ulimit -v 1000000;",
                                           "convert --jobs 256 --to P5 --out-dir pnmhost_batch_limit/out" + files);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, lines);
    // rfind() with position 0 tests for a prefix. The number of threads that did start is left
    // open, as it depends on the system.
    EXPECT_EQ(run.errors.rfind("pnmhost: started ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(" of 256 threads (the system refused more); converting on those\n"), std::string::npos);
    EXPECT_EQ(directoryEntries("pnmhost_batch_limit/out").size(), 300u);
}

#endif
#endif

}  // namespace
