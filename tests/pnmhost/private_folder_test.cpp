// The private folders that hold a save or a copy: only their owner may enter them, whatever the
// umask lets a new folder have.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "tools/pnmhost/files/private_folder.h"

namespace {

#if !defined(_WIN32)

TEST(PrivateFolder, OnlyItsOwnerMayEnterItUnderAnyUmask)
{
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        const mode_t before = umask(mask);
        std::string reason;
        const std::string made = makePrivateFolder(".", &reason);
        umask(before);
        ASSERT_FALSE(made.empty()) << reason;
        EXPECT_EQ(made.rfind("./.pnmhost-", 0), 0u) << made;
        EXPECT_EQ(made.size(), std::string("./.pnmhost-").size() + 8) << made;
        struct stat status {};
        EXPECT_EQ(stat(made.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u) << "umask " << mask;
        removePrivateFolder(made);
        EXPECT_NE(stat(made.c_str(), &status), 0);
    }
}

#endif

}  // namespace
