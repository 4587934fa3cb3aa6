// What pnmhost convert does to OUT and beside it, as a user or a hostile neighbour would try it:
// files planted where a temporary file could be, two conversions to one OUT at once, kept modes,
// links, device nodes and FIFOs made in the test's own folder, full disks and missing folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "tests/pnmhost/other_user.h"
#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"

namespace {

const char folder[] = "pnmhost_safe_out";

// A graymap whose samples follow from `seed`, so that two of them differ everywhere.
std::string graymap(int width, int height, int seed)
{
    std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i) bytes += static_cast<char>((i * 7 + seed) % 251);
    return bytes;
}

std::string in(const std::string& name)
{
    return std::string(folder) + "/" + name;
}

TEST(SafeOutput, MissingFolderIsNamedForEveryKindOfOut)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap(3, 2, 1));
    for (const char* out : {"gone/out.pgm", "gone/out.bmp"}) {
        const PnmhostRun run = runPnmhost("convert " + in("in.pgm") + " " + in(out));
        EXPECT_EQ(run.errors, in(out) + ": not saved: folder " + in("gone") + " does not exist\n");
        EXPECT_EQ(run.status, 1);
    }
    EXPECT_EQ(directoryEntries(folder), std::vector<std::string>{"in.pgm"});
}

// Two processes saving different images to one OUT: each says "saved" truly, and OUT ends up
// as one of the two images whole.
TEST(SafeOutput, TwoConversionsToOneOutLeaveOneWholeImage)
{
    freshDirectory(folder);
    const std::string images[2] = {graymap(900, 700, 1), graymap(900, 700, 2)};
    writeFixture(in("a.pgm"), images[0]);
    writeFixture(in("b.pgm"), images[1]);
    const std::string a = readFixture(in("a.pgm"));
    for (int round = 0; round < 4; ++round) {
        PnmhostRun runs[2];
        std::thread first([&] { runs[0] = runPnmhostWithErrors("convert " + in("a.pgm") + " " + in("out.pgm")); });
        std::thread second([&] { runs[1] = runPnmhostWithErrors("convert " + in("b.pgm") + " " + in("out.pgm")); });
        first.join();
        second.join();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(runs[i].output, in(i == 0 ? "a.pgm" : "b.pgm") + ": saved as " + in("out.pgm") +
                                          " (P5, 900 x 700, 8 bits per pixel)\n");
            EXPECT_EQ(runs[i].status, 0);
        }
        const std::string out = pnmSummary(in("out.pgm"));
        EXPECT_TRUE(out == pnmSummary(in("a.pgm")) || out == pnmSummary(in("b.pgm"))) << "round " << round;
        EXPECT_EQ(directoryEntries(folder), (std::vector<std::string>{"a.pgm", "b.pgm", "out.pgm"}));
    }
}

#if defined(_WIN32)

TEST(SafeOutput, ReadOnlyOutIsRefusedAndKept)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap(3, 2, 1));
    writeFixture(in("out.pgm"), "old");
    _chmod(in("out.pgm").c_str(), _S_IREAD);
    const PnmhostRun run = runPnmhost("convert " + in("in.pgm") + " " + in("out.pgm"));
    EXPECT_EQ(run.errors, in("out.pgm") + ": not saved: cannot write " + in("out.pgm") + ": Permission denied\n");
    EXPECT_EQ(run.status, 1);
    _chmod(in("out.pgm").c_str(), _S_IREAD | _S_IWRITE);
    EXPECT_EQ(readFixture(in("out.pgm")), "old");
}

#else

struct stat statusOf(const std::string& path, bool followLink = true)
{
    struct stat status {};
    if (followLink) {
        stat(path.c_str(), &status);
    } else {
        lstat(path.c_str(), &status);
    }
    return status;
}

// Whoever may write the folder could plant something under a name the save might use. The old
// fixed name is planted here: a link to another file and a file of its own; neither is written
// through, replaced or removed, and OUT is a file of this run's own.
TEST(SafeOutput, FilesPlantedBesideOutAreNeverWrittenNorRemoved)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap(3, 2, 1));
    writeFixture(in("victim"), "secret");
    chmod(in("victim").c_str(), 0600);
    ASSERT_EQ(symlink("victim", in("out.pgm.pnmhost-tmp").c_str()), 0);
    writeFixture(in("other.pgm.pnmhost-tmp"), "planted");
    for (const char* out : {"out.pgm", "other.pgm"}) {
        const PnmhostRun run = runPnmhost("convert " + in("in.pgm") + " " + in(out));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(pnmSummary(in(out)), "P5 3 x 2 max 255: 1 8 15 22 29 36");
    }
    // A file of that name given as IN is only read.
    writeFixture(in("left.pgm.pnmhost-tmp"), graymap(3, 2, 1));
    EXPECT_EQ(runPnmhost("convert " + in("left.pgm.pnmhost-tmp") + " " + in("left.pgm")).status, 0);
    EXPECT_EQ(readFixture(in("left.pgm.pnmhost-tmp")), graymap(3, 2, 1));
    EXPECT_EQ(pnmSummary(in("left.pgm")), "P5 3 x 2 max 255: 1 8 15 22 29 36");
    std::remove(in("left.pgm").c_str());
    std::remove(in("left.pgm.pnmhost-tmp").c_str());
    EXPECT_EQ(readFixture(in("victim")), "secret");
    EXPECT_EQ(readFixture(in("other.pgm.pnmhost-tmp")), "planted");
    EXPECT_NE(statusOf(in("other.pgm")).st_ino, statusOf(in("other.pgm.pnmhost-tmp")).st_ino);
    EXPECT_TRUE(S_ISLNK(statusOf(in("out.pgm.pnmhost-tmp"), false).st_mode));
    EXPECT_EQ(directoryEntries(folder), (std::vector<std::string>{"in.pgm", "other.pgm", "other.pgm.pnmhost-tmp",
                                                                  "out.pgm", "out.pgm.pnmhost-tmp", "victim"}));
}

TEST(SafeOutput, ReplacedOutKeepsItsModeAndOwner)
{
    const mode_t modes[] = {0600, 0640, 0604, 0755};
    for (const mode_t mode : modes) {
        freshDirectory(folder);
        writeFixture(in("in.pgm"), graymap(3, 2, 1));
        writeFixture(in("out.pgm"), "old");
        chmod(in("out.pgm").c_str(), mode);
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(in("out.pgm").c_str(), 12345, 23456), 0);
        }
        const PnmhostRun run = runPnmhost("convert " + in("in.pgm") + " " + in("out.pgm"));
        EXPECT_EQ(run.status, 0) << run.errors;
        const struct stat status = statusOf(in("out.pgm"));
        EXPECT_EQ(status.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(status.st_uid, 12345u);
            EXPECT_EQ(status.st_gid, 23456u);
        }
        EXPECT_EQ(pnmSummary(in("out.pgm")), "P5 3 x 2 max 255: 1 8 15 22 29 36");
    }
}

// Run as another user (nobody), as cp would be: an OUT that user may not write is refused and
// stays, even in a folder where anyone may create files.
TEST(SafeOutput, OutTheUserMayNotWriteIsRefusedAndKept)
{
    const std::string why = whyNotAsOtherUser();
    if (!why.empty()) GTEST_SKIP() << why;
    freshDirectory(folder);
    chmod(folder, 0777);
    writeFixture(in("in.pgm"), graymap(3, 2, 1));
    writeFixture(in("out.pgm"), "old");
    chmod(in("out.pgm").c_str(), 0644);
    const PnmhostRun run = runPnmhostAsOtherUser("", "convert " + in("in.pgm") + " " + in("out.pgm"));
    EXPECT_EQ(run.errors, in("out.pgm") + ": not saved: cannot write " + in("out.pgm") + ": Permission denied\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFixture(in("out.pgm")), "old");
    EXPECT_EQ(directoryEntries(folder), (std::vector<std::string>{"in.pgm", "out.pgm"}));
}

// Two batches into one folder at once, under the same names: every file of each is saved truly,
// every OUT is one of the two images whole, a replaced OUT keeps its mode, and nothing else is
// left in the folder. The first round saves new OUTs (one batch's link then finds the other's
// file), the second replaces them.
TEST(SafeOutput, TwoBatchesIntoOneFolderLeaveWholeImages)
{
    freshDirectory(folder);
    freshDirectory(in("a"));
    freshDirectory(in("b"));
    freshDirectory(in("out"));
    std::vector<std::string> names;
    std::string files[2];
    for (int i = 0; i < 24; ++i) {
        const std::string name = "f" + std::to_string(i) + ".pgm";
        names.push_back(name);
        writeFixture(in("a/" + name), graymap(300, 200, i));
        writeFixture(in("b/" + name), graymap(300, 200, i + 100));
        files[0] += " " + in("a/" + name);
        files[1] += " " + in("b/" + name);
    }
    std::sort(names.begin(), names.end());
    const mode_t mask = umask(0);
    umask(mask);
    for (int round = 0; round < 2; ++round) {
        PnmhostRun runs[2];
        std::thread first([&] { runs[0] = runPnmhost("convert --jobs 4 --out-dir " + in("out") + " --to P5" + files[0]); });
        std::thread second([&] { runs[1] = runPnmhost("convert --jobs 4 --out-dir " + in("out") + " --to P5" + files[1]); });
        first.join();
        second.join();
        for (const PnmhostRun& run : runs) {
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 24) << run.output;
        }
        for (const std::string& name : names) {
            const std::string out = pnmSummary(in("out/" + name));
            EXPECT_TRUE(out == pnmSummary(in("a/" + name)) || out == pnmSummary(in("b/" + name))) << name;
            EXPECT_EQ(statusOf(in("out/" + name)).st_mode & 07777, (round == 0 ? 0666 & ~mask : 0600)) << name;
            chmod(in("out/" + name).c_str(), 0600);
        }
        EXPECT_EQ(directoryEntries(in("out")), names);
    }
}

struct UmaskCase {
    mode_t umask;
    mode_t mode;
};

// A new OUT is made as any program makes a file: 0666 less the umask, whether the save goes
// through the module or is a BMP, one file or a batch on several threads.
TEST(SafeOutput, NewOutGetsTheModeOfANewFile)
{
    const UmaskCase cases[] = {{022, 0644}, {077, 0600}, {0, 0666}, {027, 0640}};
    for (const UmaskCase& c : cases) {
        freshDirectory(folder);
        freshDirectory(in("batch"));
        writeFixture(in("a.pgm"), graymap(3, 2, 1));
        writeFixture(in("b.pgm"), graymap(3, 2, 2));
        char mask[16];
        std::snprintf(mask, sizeof mask, "umask %03o;", static_cast<unsigned>(c.umask));
        for (const char* out : {"out.pgm", "out.bmp"}) {
            const PnmhostRun run = runPnmhostAfter(mask, "convert " + in("a.pgm") + " " + in(out));
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(statusOf(in(out)).st_mode & 07777, c.mode) << mask << " " << out;
        }
        const PnmhostRun run = runPnmhostAfter(mask, "convert --out-dir " + in("batch") + " --to P6 --jobs 2 " +
                                                         in("a.pgm") + " " + in("b.pgm"));
        EXPECT_EQ(run.status, 0) << run.errors;
        for (const char* out : {"batch/a.ppm", "batch/b.ppm"}) {
            EXPECT_EQ(statusOf(in(out)).st_mode & 07777, c.mode) << mask << " " << out;
        }
    }
}

// Whether the folder takes unnamed files (a save then needs no name until it is complete).
bool takesUnnamedFiles(const std::string& path)
{
    const int file = open(path.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (file < 0) return false;
    close(file);
    return true;
}

// A save killed half way (here by the limit on file sizes, as a full quota or a kill would stop
// it): old OUT stays byte for byte, and nothing of the save is left beside it.
TEST(SafeOutput, SaveKilledHalfWayLeavesNothingBesideOut)
{
    freshDirectory(folder);
    if (!takesUnnamedFiles(folder)) GTEST_SKIP() << "the build tree's file system has no unnamed files";
    writeFixture(in("in.pgm"), graymap(400, 300, 1));
    const std::string old = graymap(2, 2, 3);
    for (const char* out : {"out.pgm", "new.pgm"}) {
        if (std::string(out) == "out.pgm") writeFixture(in(out), old);
        const PnmhostRun run = runPnmhostAfter("ulimit -f 100;", "convert " + in("in.pgm") + " " + in(out));
        EXPECT_NE(run.status, 0) << out;
    }
    EXPECT_EQ(readFixture(in("out.pgm")), old);
    EXPECT_EQ(directoryEntries(folder), (std::vector<std::string>{"in.pgm", "out.pgm"}));
}

struct LinkCase {
    const char* label;
    bool targetExists;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.label;
}

class SafeOutputLink : public testing::TestWithParam<LinkCase> {};

// The image goes to the link's target, replaced whole; the link stays as it was.
TEST_P(SafeOutputLink, TargetIsWrittenAndTheLinkStays)
{
    freshDirectory(folder);
    freshDirectory(in("images"));
    writeFixture(in("in.pgm"), graymap(3, 2, 1));
    if (GetParam().targetExists) writeFixture(in("images/target.pgm"), "old");
    ASSERT_EQ(symlink("images/target.pgm", in("link.pgm").c_str()), 0);
    const PnmhostRun run = runPnmhost("convert " + in("in.pgm") + " " + in("link.pgm"));
    EXPECT_EQ(run.output, in("in.pgm") + ": saved as " + in("link.pgm") + " (P5, 3 x 2, 8 bits per pixel)\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    char link[64] = {};
    ASSERT_GT(readlink(in("link.pgm").c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), "images/target.pgm");
    EXPECT_EQ(pnmSummary(in("images/target.pgm")), "P5 3 x 2 max 255: 1 8 15 22 29 36");
    EXPECT_EQ(directoryEntries(folder), (std::vector<std::string>{"images/", "in.pgm", "link.pgm"}));
    EXPECT_EQ(directoryEntries(in("images")), std::vector<std::string>{"target.pgm"});
}

const LinkCase linkCases[] = {{"ToFile", true}, {"Dangling", false}};
INSTANTIATE_TEST_SUITE_P(Links, SafeOutputLink, testing::ValuesIn(linkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.label); });

TEST(SafeOutput, OutNameAsLongAsTheSystemAllows)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap(3, 2, 1));
    const std::string name = std::string(251, 'a') + ".pgm";
    ASSERT_EQ(name.size(), 255u);
    const PnmhostRun run = runPnmhost("convert " + in("in.pgm") + " " + in(name));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(pnmSummary(in(name)), "P5 3 x 2 max 255: 1 8 15 22 29 36");
    EXPECT_EQ(directoryEntries(folder), (std::vector<std::string>{name, "in.pgm"}));
}

struct NodeCase {
    const char* label;
    const char* out;
    int minor;  // of the memory devices: 3 null, 7 full
    int status;
    const char* errors;  // after "OUT: "
};

void PrintTo(const NodeCase& c, std::ostream* os)
{
    *os << c.label;
}

class SafeOutputDevice : public testing::TestWithParam<NodeCase> {};

// A device node of the test's own, never the system's: written into, never replaced. A full
// device refuses the save with the system's reason.
TEST_P(SafeOutputDevice, IsWrittenIntoAndStaysADevice)
{
    const NodeCase& c = GetParam();
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap(40, 30, 1));
    if (mknod(in(c.out).c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0) {
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    }
    for (const char* to : {"P5", "P6"}) {
        const bool bmp = std::string(c.out).find(".bmp") != std::string::npos;
        const PnmhostRun run =
            runPnmhost("convert " + in("in.pgm") + " " + in(c.out) + (bmp ? "" : std::string(" --to ") + to));
        EXPECT_EQ(run.status, c.status) << to;
        EXPECT_EQ(run.errors, c.errors[0] == '\0' ? "" : in(c.out) + ": " + c.errors) << to;
        const struct stat status = statusOf(in(c.out), false);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_EQ(status.st_rdev, makedev(1, c.minor));
    }
    std::vector<std::string> entries = {"in.pgm", c.out};
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(directoryEntries(folder), entries);
}

const NodeCase nodeCases[] = {
    {"Null", "null", 3, 0, ""},
    {"Full", "full", 7, 1, "not saved: cannot write: No space left on device\n"},
    {"FullAsBmp", "full.bmp", 7, 1, "not saved: cannot write: No space left on device\n"},
};
INSTANTIATE_TEST_SUITE_P(Nodes, SafeOutputDevice, testing::ValuesIn(nodeCases),
                         [](const testing::TestParamInfo<NodeCase>& info) { return std::string(info.param.label); });

// A reader on a FIFO gets the whole file, a pixmap's header finished too.
TEST(SafeOutput, FifoReceivesTheWholeFile)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap(40, 30, 1));
    ASSERT_EQ(mkfifo(in("fifo").c_str(), 0600), 0);
    for (const char* to : {"P5", "P6", "P3"}) {
        ASSERT_EQ(runPnmhost("convert " + in("in.pgm") + " " + in("file.pnm") + " --to " + to).status, 0);
        std::string received;
        std::thread reader([&] { received = readFixture(in("fifo")); });
        const PnmhostRun run = runPnmhost("convert " + in("in.pgm") + " " + in("fifo") + " --to " + to);
        reader.join();
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(received, readFixture(in("file.pnm"))) << to;
        EXPECT_TRUE(S_ISFIFO(statusOf(in("fifo"), false).st_mode));
    }
}

// A BMP whose rows outgrow the conversion's ring, into a FIFO and, through a link, into standard
// output: the writer puts each row at its place in a save file of its own, and only the complete
// file goes down the stream, the same bytes as a regular OUT gets.
TEST(SafeOutput, BmpGoesIntoStreamsWhole)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap(1100, 4000, 1));
    ASSERT_EQ(runPnmhost("convert " + in("in.pgm") + " " + in("file.bmp")).status, 0);
    const std::string file = readFixture(in("file.bmp"));

    ASSERT_EQ(mkfifo(in("fifo.bmp").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readFixture(in("fifo.bmp")); });
    const PnmhostRun fifo = runPnmhostAfter("timeout -s KILL 60 env", "convert " + in("in.pgm") + " " + in("fifo.bmp"));
    // A run that never opened the FIFO would leave the reader waiting: a writer's open frees it.
    const int unblock = open(in("fifo.bmp").c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    reader.join();
    EXPECT_EQ(fifo.status, 0) << fifo.errors;
    EXPECT_TRUE(received == file) << received.size() << " bytes received of " << file.size();

    ASSERT_EQ(symlink("/proc/self/fd/1", in("stdout.bmp").c_str()), 0);
    const PnmhostRun link = runPnmhost("convert " + in("in.pgm") + " " + in("stdout.bmp") + " >" + in("captured"));
    EXPECT_EQ(link.status, 0) << link.errors;
    EXPECT_EQ(link.errors, in("in.pgm") + ": saved as " + in("stdout.bmp") + " (BMP, 1100 x 4000, 24 bits per pixel)\n");
    const std::string captured = readFixture(in("captured"));
    EXPECT_TRUE(captured == file) << captured.size() << " bytes on standard output of " << file.size();
    EXPECT_EQ(directoryEntries(folder),
              (std::vector<std::string>{"captured", "fifo.bmp", "file.bmp", "in.pgm", "stdout.bmp"}));
}

// A link of the test's own to the process's standard output, as /dev/stdout is: the image goes
// into whatever standard output is (here a file the shell appends to), and the link stays. The
// saved line goes to standard error, off the image's way.
TEST(SafeOutput, LinkToStandardOutputWritesIntoIt)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), graymap(3, 2, 1));
    ASSERT_EQ(runPnmhost("convert " + in("in.pgm") + " " + in("file.pgm")).status, 0);
    ASSERT_EQ(symlink("/proc/self/fd/1", in("stdout").c_str()), 0);
    writeFixture(in("captured"), "before\n");
    const PnmhostRun run = runPnmhost("convert " + in("in.pgm") + " " + in("stdout") + " --to P5 >>" + in("captured"));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, in("in.pgm") + ": saved as " + in("stdout") + " (P5, 3 x 2, 8 bits per pixel)\n");
    EXPECT_EQ(readFixture(in("captured")), "before\n" + readFixture(in("file.pgm")));
    EXPECT_TRUE(S_ISLNK(statusOf(in("stdout"), false).st_mode));
    EXPECT_EQ(directoryEntries(folder), (std::vector<std::string>{"captured", "file.pgm", "in.pgm", "stdout"}));
}

// A small file system filled up: the save fails, old OUT stays byte for byte, nothing is left.
// One image larger than the kernel's stream buffer fails on a write, a small one at the close;
// a BMP the same.
TEST(SafeOutput, FullDiskLeavesOldOutAsItWas)
{
    freshDirectory(folder);
    freshDirectory(in("small"));
    if (mount("tmpfs", in("small").c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    }
    writeFixture(in("large.pgm"), graymap(1500, 1000, 1));
    writeFixture(in("small.pgm"), graymap(100, 100, 2));
    writeFixture(in("small/filler"), std::string(240 * 1024, 'x'));
    const std::string old = "P5\n1 1\n255\n*";
    writeFixture(in("small/out.pgm"), old);
    writeFixture(in("small/out.bmp"), old);
    ASSERT_EQ(readFixture(in("small/out.bmp")), old) << "the small file system should still hold the old files";
    for (const char* out : {"small/out.pgm", "small/out.bmp"}) {
        for (const char* image : {"large.pgm", "small.pgm"}) {
            const PnmhostRun run = runPnmhost("convert " + in(image) + " " + in(out));
            EXPECT_EQ(run.errors, in(out) + ": not saved: WriteFailed (No space left on device)\n")
                << image;
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(readFixture(in(out)), old);
            EXPECT_EQ(directoryEntries(in("small")), (std::vector<std::string>{"filler", "out.bmp", "out.pgm"}));
        }
    }
    umount(in("small").c_str());
}

#endif

}  // namespace
