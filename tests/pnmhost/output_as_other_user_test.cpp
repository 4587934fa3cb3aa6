// What a user who is not root gets from a save, run as another user (nobody) in folders of the
// test's own: the permission bits a replaced OUT keeps, an OUT written in place where its folder
// takes no new file, and an OUT that someone else made meanwhile.
#include <gtest/gtest.h>

#include <cerrno>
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

#include "tests/pnmhost/other_user.h"
#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"

namespace {

#if !defined(_WIN32)

const char folder[] = "pnmhost_other_user_out";

const std::string image = "P5\n3 2\n255\n\x01\x08\x0f\x16\x1d\x24";
const char imageSummary[] = "P5 3 x 2 max 255: 1 8 15 22 29 36";

std::string in(const std::string& name)
{
    return std::string(folder) + "/" + name;
}

struct stat statusOf(const std::string& path)
{
    struct stat status {};
    stat(path.c_str(), &status);
    return status;
}

// The folder, IN, and a folder "out" for OUT: writable by the other user, or not (`openOut`).
void makeFolders(bool openOut)
{
    freshDirectory(folder);
    freshDirectory(in("out"));
    chmod(in("out").c_str(), openOut ? 0777 : 0755);
    writeFixture(in("in.pgm"), image);
}

struct ModeCase {
    const char* label;
    bool asOtherUser;  // else as root
    bool openFolder;   // the other user may make files in OUT's folder: OUT is replaced, else written into
    mode_t mode;       // OUT's, which is the other user's file
    mode_t kept;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.label;
}

class ReplacedMode : public testing::TestWithParam<ModeCase> {};

// Only root may keep the set-user and set-group bits of a file it rewrites, as for any write:
// anyone else's new OUT has them dropped, whether it replaced OUT or was written into it.
TEST_P(ReplacedMode, KeepsOnlyTheBitsItsUserMaySet)
{
    const ModeCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give OUT to the other user";
    if (c.asOtherUser) {
        const std::string why = whyNotAsOtherUser();
        if (!why.empty()) GTEST_SKIP() << why;
    }
    makeFolders(c.openFolder);
    writeFixture(in("out/out.pgm"), "old");
    ASSERT_EQ(chown(in("out/out.pgm").c_str(), otherUser, otherGroup), 0);
    ASSERT_EQ(chmod(in("out/out.pgm").c_str(), c.mode), 0);
    const std::string command = "convert " + in("in.pgm") + " " + in("out/out.pgm");
    const PnmhostRun run = c.asOtherUser ? runPnmhostAsOtherUser("", command) : runPnmhost(command);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    const struct stat status = statusOf(in("out/out.pgm"));
    EXPECT_EQ(status.st_mode & 07777, c.kept);
    EXPECT_EQ(status.st_uid, otherUser);
    EXPECT_EQ(status.st_gid, otherGroup);
    EXPECT_EQ(pnmSummary(in("out/out.pgm")), imageSummary);
    EXPECT_EQ(directoryEntries(in("out")), std::vector<std::string>{"out.pgm"});
}

const ModeCase modeCases[] = {
    {"OtherUserSetUser", true, true, 04755, 0755},
    {"OtherUserSetGroup", true, true, 02755, 0755},
    {"OtherUserSetBoth", true, true, 06755, 0755},
    {"OtherUserPlain", true, true, 0751, 0751},
    {"OtherUserSetBothWrittenInPlace", true, false, 06755, 0755},
    {"RootSetUser", false, true, 04755, 04755},
    {"RootSetGroup", false, true, 02755, 02755},
    {"RootSetBoth", false, true, 06755, 06755},
};
INSTANTIATE_TEST_SUITE_P(Modes, ReplacedMode, testing::ValuesIn(modeCases),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.label); });

// OUT that the user may write in a folder where the user may make no file: saved among the
// temporary files, then copied into OUT, as cp and a shell's > write it. It stays the same file,
// with its owner (here root's, whom a replacement by the other user could not keep) and mode.
TEST(OutputAsOtherUser, OutInAFolderTheUserCannotWriteIsWrittenInPlace)
{
    const std::string why = whyNotAsOtherUser();
    if (!why.empty()) GTEST_SKIP() << why;
    makeFolders(false);
    writeFixture(in("out/out.pgm"), "an old file, longer than the new image: " + std::string(100, '*'));
    chmod(in("out/out.pgm").c_str(), 0666);
    const ino_t inode = statusOf(in("out/out.pgm")).st_ino;
    const PnmhostRun run = runPnmhostAsOtherUser("", "convert " + in("in.pgm") + " " + in("out/out.pgm"));
    EXPECT_EQ(run.output, in("in.pgm") + ": saved as " + in("out/out.pgm") + " (P5, 3 x 2, 8 bits per pixel)\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    const struct stat status = statusOf(in("out/out.pgm"));
    EXPECT_EQ(status.st_ino, inode);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
    EXPECT_EQ(pnmSummary(in("out/out.pgm")), imageSummary);
    EXPECT_EQ(directoryEntries(in("out")), std::vector<std::string>{"out.pgm"});
    EXPECT_EQ(directoryEntries(otherUserTemporaryFolder), std::vector<std::string>{});
}

// A save that fails among the temporary files (here at the limit on file sizes) never reaches
// OUT, which keeps its bytes.
TEST(OutputAsOtherUser, FailedSaveLeavesOutInAFolderTheUserCannotWriteAsItWas)
{
    const std::string why = whyNotAsOtherUser();
    if (!why.empty()) GTEST_SKIP() << why;
    makeFolders(false);
    std::string large = "P5\n400 300\n255\n";
    for (int i = 0; i < 400 * 300; ++i) large += static_cast<char>(i % 251);
    writeFixture(in("large.pgm"), large);
    const std::string old = "P5\n1 1\n255\n*";
    writeFixture(in("out/out.pgm"), old);
    chmod(in("out/out.pgm").c_str(), 0666);
    const PnmhostRun run = runPnmhostAsOtherUser("ulimit -f 100;", "convert " + in("large.pgm") + " " + in("out/out.pgm"));
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(readFixture(in("out/out.pgm")), old);
    EXPECT_EQ(directoryEntries(in("out")), std::vector<std::string>{"out.pgm"});
}

// Waits, for a few seconds at most, until a reader has opened the FIFO, and opens it for writing.
// -1 when no reader came.
int openFifoOnceRead(const std::string& fifo)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const int file = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (file >= 0) {
            fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
            return file;
        }
        if (errno != ENXIO) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// A batch reads its output folder's names once, at its start. A file that root makes at one of
// those names while the batch reads IN (a FIFO, so the moment is known) is one the other user
// may not write: it is refused and stays as it is, though the folder would let the other user
// rename over it.
TEST(OutputAsOtherUser, OutThatAppearsDuringTheBatchIsRefusedWhenTheUserMayNotWriteIt)
{
    const std::string why = whyNotAsOtherUser();
    if (!why.empty()) GTEST_SKIP() << why;
    makeFolders(true);
    ASSERT_EQ(mkfifo(in("a.pgm").c_str(), 0644), 0);
    PnmhostRun run;
    std::thread batch([&] {
        run = runPnmhostAsOtherUser("", "convert --out-dir " + in("out") + " --to P5 " + in("a.pgm"));
    });
    const int fifo = openFifoOnceRead(in("a.pgm"));
    writeFixture(in("out/a.pgm"), "appeared");
    chmod(in("out/a.pgm").c_str(), 0644);
    if (fifo >= 0) {
        EXPECT_EQ(write(fifo, image.data(), image.size()), static_cast<ssize_t>(image.size()));
        close(fifo);
    }
    batch.join();
    ASSERT_GE(fifo, 0) << "pnmhost never opened the FIFO: " << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, in("out/a.pgm") + ": not saved: cannot put the new file in place of " + in("out/a.pgm") +
                              ": Permission denied (the new file was removed)\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFixture(in("out/a.pgm")), "appeared");
    EXPECT_EQ(statusOf(in("out/a.pgm")).st_uid, 0u);
    EXPECT_EQ(directoryEntries(in("out")), std::vector<std::string>{"a.pgm"});
}

#endif

}  // namespace
