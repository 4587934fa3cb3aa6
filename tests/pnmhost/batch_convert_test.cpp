// pnmhost convert --jobs: a batch on several threads, each with its own host context, through the
// one loaded module; one broken file among good ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"

namespace {

TEST(BatchConvert, GoodFilesAreSavedAndTheBrokenOneIsReported)
{
    freshDirectory("pnmhost_batch/in");
    freshDirectory("pnmhost_batch/out");
    writeFixture("pnmhost_batch/in/a.ppm", std::string("P6\n2 1\n255\n\xff\x00\x00\x80\x80\x80", 17));
    writeFixture("pnmhost_batch/in/b.pbm", "P1\n3 1\n1 0 1\n");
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
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(directoryEntries("pnmhost_batch/out"),
              (std::vector<std::string>{"a.pgm", "b.pgm", "c.pgm", "d.pgm"}));
    EXPECT_EQ(pnmSummary("pnmhost_batch/out/a.pgm"), "P5 2 x 1 max 255: 76 128");
    EXPECT_EQ(pnmSummary("pnmhost_batch/out/b.pgm"), "P5 3 x 1 max 255: 0 255 0");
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
        freshDirectory("pnmhost_batch_jobs");
        writeFixture("pnmhost_batch_jobs/x.pgm", "P2\n1 1\n255\n9\n");
        writeFixture("pnmhost_batch_jobs/y.pgm", "P2\n1 1\n255\n200\n");
        const PnmhostRun run = runPnmhost(command);
        EXPECT_EQ(run.status, 0) << command << ": " << run.errors;
        EXPECT_EQ(pnmSummary("pnmhost_batch_jobs/x.pbm"), "P4 1 x 1 max 1: 1") << command;
        EXPECT_EQ(pnmSummary("pnmhost_batch_jobs/y.pbm"), "P4 1 x 1 max 1: 0") << command;
    }
}

}  // namespace
