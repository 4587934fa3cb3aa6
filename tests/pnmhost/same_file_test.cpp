// OUT that is IN. A save that would write into IN (through the process's descriptors, or as
// standard output appending to it) is refused, as cp refuses to copy a file onto itself; a save
// that replaces IN by its name is a conversion in place, on every system.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"

namespace {

const char folder[] = "pnmhost_same_file";

const std::string image = "P5\n3 2\n255\n\x01\x08\x0f\x16\x1d\x24";

std::string in(const std::string& name)
{
    return std::string(folder) + "/" + name;
}

struct InPlaceCase {
    const char* label;
    const char* options;
    const char* summary;
};

void PrintTo(const InPlaceCase& c, std::ostream* os)
{
    *os << c.label;
}

class ConvertInPlace : public testing::TestWithParam<InPlaceCase> {};

// IN is held open while it is read: it is let go before the new file takes its name, which
// Windows refuses for a file held open.
TEST_P(ConvertInPlace, ReplacesInWithItsConversion)
{
    const InPlaceCase& c = GetParam();
    freshDirectory(folder);
    writeFixture(in("v.pgm"), image);
    const PnmhostRun run = runPnmhost("convert " + in("v.pgm") + " " + in("v.pgm") + c.options);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(pnmSummary(in("v.pgm")), c.summary);
    EXPECT_EQ(directoryEntries(folder), std::vector<std::string>{"v.pgm"});
}

const InPlaceCase inPlaceCases[] = {
    {"Binary", "", "P5 3 x 2 max 255: 1 8 15 22 29 36"},
    {"Ascii", " --ascii", "P2 3 x 2 max 255: 1 8 15 22 29 36"},
    {"Pixmap", " --to P6", "P6 3 x 2 max 255: 1 1 1 8 8 8 15 15 15 22 22 22 29 29 29 36 36 36"},
};
INSTANTIATE_TEST_SUITE_P(Variants, ConvertInPlace, testing::ValuesIn(inPlaceCases),
                         [](const testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.label); });

TEST(ConvertInPlace, BatchReplacesEachInOfItsFolder)
{
    freshDirectory(folder);
    writeFixture(in("a.pgm"), image);
    writeFixture(in("b.pgm"), image);
    const PnmhostRun run =
        runPnmhost("convert --out-dir " + std::string(folder) + " --to P2 --jobs 2 " + in("a.pgm") + " " + in("b.pgm"));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    for (const char* name : {"a.pgm", "b.pgm"}) EXPECT_EQ(pnmSummary(in(name)), "P2 3 x 2 max 255: 1 8 15 22 29 36");
    EXPECT_EQ(directoryEntries(folder), (std::vector<std::string>{"a.pgm", "b.pgm"}));
}

#if !defined(_WIN32)

struct SameFileCase {
    const char* label;
    const char* in;
    const char* out;
    const char* redirections;  // after the arguments: which file each descriptor is
    bool refused;
};

void PrintTo(const SameFileCase& c, std::ostream* os)
{
    *os << c.label;
}

class SameFile : public testing::TestWithParam<SameFileCase> {};

// v.pgm is IN; w.pgm another file. A refused save leaves both byte for byte; one written into
// w.pgm through its descriptor goes after w.pgm's own bytes, as into any open file.
TEST_P(SameFile, WrittenIntoInIsRefused)
{
    const SameFileCase& c = GetParam();
    freshDirectory(folder);
    writeFixture(in("v.pgm"), image);
    writeFixture(in("w.pgm"), image);
    // Kept out of the folder's listing, which would follow them into the test program's own
    // descriptors.
    freshDirectory(in("links"));
    ASSERT_EQ(symlink("/proc/self/fd/5", in("links/fd5.pgm").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/fd/5", in("links/fd5.bmp").c_str()), 0);
    ASSERT_EQ(symlink("v.pgm", in("link.pgm").c_str()), 0);
    const std::string inName = c.in[0] == '-' ? c.in : in(c.in);
    const std::string out = c.out[0] == '/' || c.out[0] == '-' ? c.out : in(c.out);
    std::string redirections = c.redirections;
    for (std::string::size_type at = redirections.find('@'); at != std::string::npos; at = redirections.find('@')) {
        redirections.replace(at, 1, std::string(folder) + "/");
    }
    const bool bmp = out.size() > 4 && out.substr(out.size() - 4) == ".bmp";
    const PnmhostRun run = runPnmhost("convert " + inName + " " + out + (bmp ? " " : " --to P5 ") + redirections);
    if (c.refused) {
        EXPECT_EQ(run.errors, out + ": not saved: " + inName + " and " + out + " are the same file\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(readFixture(in("v.pgm")), image);
    } else {
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(pnmSummary(in("v.pgm")), "P5 3 x 2 max 255: 1 8 15 22 29 36");
    }
    EXPECT_EQ(readFixture(in("w.pgm")).substr(0, image.size()), image);
    EXPECT_EQ(directoryEntries(folder),
              (std::vector<std::string>{"link.pgm", "links/", "v.pgm", "w.pgm"}));
}

const SameFileCase sameFileCases[] = {
    {"ThroughProcessDescriptor", "v.pgm", "/proc/self/fd/5", "5<>@v.pgm", true},
    {"ThroughDescriptorFolder", "v.pgm", "/dev/fd/5", "5<>@v.pgm", true},
    {"ThroughALinkToTheDescriptor", "v.pgm", "links/fd5.pgm", "5<>@v.pgm", true},
    {"AsBmpThroughALinkToTheDescriptor", "v.pgm", "links/fd5.bmp", "5<>@v.pgm", true},
    {"StandardInputWrittenBack", "-", "/proc/self/fd/0", "<@v.pgm", true},
    {"StandardOutputAppendingToStandardInput", "-", "-", "<@v.pgm >>@v.pgm", true},
    {"StandardOutputAppendingToIn", "v.pgm", "-", ">>@v.pgm", true},
    // Another file's descriptor is written into; IN by its name, or a link's, is replaced.
    {"AnotherFilesDescriptor", "v.pgm", "/proc/self/fd/5", "5<>@w.pgm", false},
    {"InByItsName", "v.pgm", "v.pgm", "5<>@v.pgm", false},
    {"InThroughALinkToItsName", "v.pgm", "link.pgm", "", false},
};
INSTANTIATE_TEST_SUITE_P(Outs, SameFile, testing::ValuesIn(sameFileCases),
                         [](const testing::TestParamInfo<SameFileCase>& info) { return std::string(info.param.label); });

// Two file systems of their own, whose first files have one inode number: a file is told by its
// device and its inode, so IN on one is not OUT on the other.
TEST(SameFile, SameInodeNumberOnAnotherDeviceIsAnotherFile)
{
    freshDirectory(folder);
    for (const char* part : {"one", "two"}) {
        freshDirectory(in(part));
        if (mount("tmpfs", in(part).c_str(), "tmpfs", 0, "size=64k") != 0) {
            const int error = errno;
            umount(in("one").c_str());
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(error);
        }
    }
    writeFixture(in("one/v.pgm"), image);
    writeFixture(in("two/w.pgm"), "old");
    struct stat first {};
    struct stat second {};
    stat(in("one/v.pgm").c_str(), &first);
    stat(in("two/w.pgm").c_str(), &second);
    if (first.st_ino == second.st_ino) {
        ASSERT_EQ(runPnmhost("convert " + in("one/v.pgm") + " " + in("one/saved.pgm")).status, 0);
        const PnmhostRun run =
            runPnmhost("convert " + in("one/v.pgm") + " /proc/self/fd/5 --to P5 5<>" + in("two/w.pgm"));
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(readFixture(in("two/w.pgm")), "old" + readFixture(in("one/saved.pgm")));
    }
    umount(in("one").c_str());
    umount(in("two").c_str());
    if (first.st_ino != second.st_ino) GTEST_SKIP() << "these file systems number their files apart";
}

#endif

}  // namespace
