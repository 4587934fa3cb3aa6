// Links of OUT in a folder that every user may write (sticky and world-writable, as /tmp): a link
// that another user planted there is not followed, as an open on a system that guards such
// folders (Linux's fs.protected_symlinks) would not follow it, whatever this machine is set to.
// Run as root and as another user, in a shared folder of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/pnmhost/other_user.h"
#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"
#include "tests/support/test_folder.h"

namespace {

#if !defined(_WIN32)

const char folder[] = "pnmhost_planted_links";
// Someone who is neither root nor the other user.
constexpr unsigned neighbour = 12345;
constexpr unsigned root = 0;

const std::string image = "P5\n3 2\n255\n\x01\x08\x0f\x16\x1d\x24";
const char imageSummary[] = "P5 3 x 2 max 255: 1 8 15 22 29 36";

std::string in(const std::string& name)
{
    return std::string(folder) + "/" + name;
}

struct LinkCase {
    const char* label;
    bool asOtherUser;      // else as root
    mode_t sharedMode;     // of the folder the link is in
    unsigned folderOwner;  // that folder's
    unsigned linkOwner;    // otherUser: the user who runs pnmhost
    const char* target;    // where the link leads, from the shared folder
    bool throughHop;       // OUT is a link of the user's own to the shared link
    bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.label;
}

class PlantedLink : public testing::TestWithParam<LinkCase> {};

// The secret is a file only root may read, in a folder only root may enter; the open folder's
// files anyone may write. A followed link has its target replaced (or, dangling, created); a
// refused one leaves every file as it was and nothing new anywhere.
TEST_P(PlantedLink, IsFollowedOnlyWhereAnOpenWouldFollowIt)
{
    const LinkCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give links and folders to other users";
    if (c.asOtherUser) {
        const std::string why = whyNotAsOtherUser();
        if (!why.empty()) GTEST_SKIP() << why;
    }
    const unsigned linkOwner = c.linkOwner == otherUser && !c.asOtherUser ? root : c.linkOwner;
    freshDirectory(folder);
    for (const char* sub : {"secret", "open", "shared"}) freshDirectory(in(sub));
    writeFixture(in("in.pgm"), image);
    chmod(in("secret").c_str(), 0700);
    writeFixture(in("secret/key"), "secret");
    chmod(in("secret/key").c_str(), 0600);
    chmod(in("open").c_str(), 0777);
    writeFixture(in("open/target.pgm"), "old");
    chmod(in("open/target.pgm").c_str(), 0666);
    ASSERT_EQ(chown(in("shared").c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(in("shared").c_str(), c.sharedMode), 0);
    const std::string link = in(c.throughHop ? "shared/hop" : "shared/out.pgm");
    ASSERT_EQ(symlink(c.target, link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), linkOwner, linkOwner), 0);
    std::vector<std::string> sharedEntries = {c.throughHop ? "hop" : "out.pgm"};
    std::string out = in("shared/out.pgm");
    if (c.throughHop) {
        out = in("hop.pgm");
        ASSERT_EQ(symlink("shared/hop", out.c_str()), 0);
    }

    const std::string command = "convert " + in("in.pgm") + " " + out;
    const PnmhostRun run = c.asOtherUser ? runPnmhostAsOtherUser("", command) : runPnmhost(command);
    const std::string target = in(std::string("shared/") + c.target);
    if (c.followed) {
        EXPECT_EQ(run.output, in("in.pgm") + ": saved as " + out + " (P5, 3 x 2, 8 bits per pixel)\n");
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(pnmSummary(target), imageSummary);
    } else {
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, out + ": not saved: OUT is a link that another user owns in a shared folder; not followed\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(readFixture(in("open/target.pgm")), "old");
    }
    EXPECT_EQ(readFixture(in("secret/key")), "secret");
    EXPECT_EQ(directoryEntries(in("secret")), std::vector<std::string>{"key"});
    const bool createsNew = c.followed && std::string(c.target) == "../open/new.pgm";
    EXPECT_EQ(directoryEntries(in("open")),
              createsNew ? (std::vector<std::string>{"new.pgm", "target.pgm"}) : std::vector<std::string>{"target.pgm"});
    EXPECT_EQ(directoryEntries(in("shared")), sharedEntries);
}

const LinkCase linkCases[] = {
    // Planted by a neighbour in a shared folder of root's, to root's secret or into its folder.
    {"RootNeighboursLinkToSecret", false, 01777, root, neighbour, "../secret/key", false, false},
    {"RootNeighboursDanglingLink", false, 01777, root, neighbour, "../secret/new.pgm", false, false},
    {"OtherUserNeighboursLinkToSecret", true, 01777, root, neighbour, "../secret/key", false, false},
    {"OtherUserNeighboursDanglingLink", true, 01777, root, neighbour, "../secret/new.pgm", false, false},
    {"OtherUserNeighboursLinkToOpenFile", true, 01777, root, neighbour, "../open/target.pgm", false, false},
    // The folder is a third user's: its owner's links alone are trusted, not the neighbour's.
    {"RootNeighboursLinkInAThirdUsersFolder", false, 01777, 23456, neighbour, "../secret/key", false, false},
    // The link that OUT leads to is planted, not OUT itself.
    {"RootPlantedLinkFurtherOnTheChain", false, 01777, root, neighbour, "../secret/key", true, false},
    // The user's own link, and the folder owner's, are followed.
    {"RootOwnLink", false, 01777, root, otherUser, "../open/target.pgm", false, true},
    {"RootOwnDanglingLink", false, 01777, root, otherUser, "../open/new.pgm", false, true},
    {"RootFolderOwnersLink", false, 01777, neighbour, neighbour, "../open/target.pgm", false, true},
    {"OtherUserOwnLink", true, 01777, root, otherUser, "../open/target.pgm", false, true},
    {"OtherUserOwnDanglingLink", true, 01777, root, otherUser, "../open/new.pgm", false, true},
    {"OtherUserFolderOwnersLink", true, 01777, neighbour, neighbour, "../open/target.pgm", false, true},
    {"OtherUserOwnLinkOnTheChain", true, 01777, root, otherUser, "../open/target.pgm", true, true},
    // A folder that is not both sticky and writable by everyone is no shared one.
    {"RootNeighboursLinkWithoutStickyBit", false, 0777, root, neighbour, "../open/target.pgm", false, true},
    {"OtherUserNeighboursLinkWithoutStickyBit", true, 0777, root, neighbour, "../open/target.pgm", false, true},
    {"RootNeighboursLinkInStickyFolderOthersCannotWrite", false, 01775, root, neighbour, "../open/new.pgm", false, true},
};
INSTANTIATE_TEST_SUITE_P(Links, PlantedLink, testing::ValuesIn(linkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.label); });

// A device or FIFO as OUT is opened again at the commit, when the save is complete: a name that
// another user swapped meanwhile for a link (here: at the save's start, by a module file that
// wraps the build's module) leads elsewhere then. The file opened is held to the one looked at,
// and nothing is written before: the link's target stays as it was, and OUT is said to have
// changed.
TEST(SwappedOut, ALinkPutInAFifosPlaceDuringTheSaveIsNotWrittenThrough)
{
    freshDirectory(folder);
    writeFixture(in("in.pgm"), image);
    const std::string victim = "P5\n1 1\n255\n\x7f";
    writeFixture(in("victim.pgm"), victim);
    ASSERT_EQ(mkfifo(in("out").c_str(), 0600), 0);
    const std::string module = "--module " + buildTopPath("libpnmhost_rewriting_module.so") + " ";
    const PnmhostRun run = runPnmhostAfter("SWAPPED_OUT=" + in("out") + " SWAPPED_OUT_TARGET=victim.pgm",
                                           module + "convert --to P5 " + in("in.pgm") + " " + in("out"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, in("out") + ": not saved: " + in("out") +
                              " is no longer the file it was when the save began; not written\n");
    EXPECT_EQ(readFixture(in("victim.pgm")), victim);
    std::filesystem::remove_all(folder);
}

#endif

}  // namespace
