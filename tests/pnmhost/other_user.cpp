/*
 * Runs pnmhost as nobody by putting a setpriv command in front of it, and finds out whether that
 * works on this machine. The probe goes through runPnmhostAsOtherUser itself, so it tries the same
 * command prefix that the tests use. On Windows the run keeps the current user, and the reason to
 * skip is never empty.
 */
#include "tests/pnmhost/other_user.h"

#include <filesystem>

#include <sys/stat.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "tests/support/test_folder.h"

// The tests' own temporary folder (pnmhost_tmp) is root's.
const char otherUserTemporaryFolder[] = "pnmhost_other_tmp";

namespace {

#if !defined(_WIN32)

std::string switchCommand()
{
    // Without --clear-groups the process would keep root's supplementary groups and the access
    // they give.
    return "setpriv --reuid=" + std::to_string(otherUser) + " --regid=" + std::to_string(otherGroup) +
           " --clear-groups env TMPDIR=" + (std::filesystem::current_path() / otherUserTemporaryFolder).string();
}

// The first folder from the root down to the working folder that users other than its owner
// cannot enter; empty when there is none.
std::string closedFolderAbove()
{
    std::filesystem::path folder;
    // For /root/build this checks /, /root, then /root/build; a /root of mode 0700 is returned.
    for (const auto& part : std::filesystem::current_path()) {
        folder /= part;
        struct stat status {};
        if (stat(folder.c_str(), &status) == 0 && (status.st_mode & S_IXOTH) == 0) return folder.string();
    }
    return "";
}

std::string probe()
{
    if (geteuid() != 0) return "needs root to run pnmhost as another user";
    if (access("/usr/bin/setpriv", X_OK) != 0) return "needs setpriv to run pnmhost as another user";
    std::filesystem::create_directories(otherUserTemporaryFolder);
    // The umask cuts the mode of a new folder (022 leaves 0755), but not chmod's.
    chmod(otherUserTemporaryFolder, 0777);
    const std::string file = "pnmhost_other_user_probe.pgm";
    writeFixture(file, "P5\n1 1\n255\n\x01");
    const PnmhostRun run = runPnmhostAsOtherUser("", "check " + file);
    std::filesystem::remove(file);
    if (run.status == 0) return "";
    const std::string closed = closedFolderAbove();
    if (!closed.empty()) {
        return "nobody cannot enter " + closed + ", above the build tree, so cannot run pnmhost from it";
    }
    // With no newline, find gives npos and substr keeps the whole text.
    return "nobody cannot run pnmhost from this build tree (status " + std::to_string(run.status) +
           "): " + run.errors.substr(0, run.errors.find('\n'));
}

#endif

}  // namespace

std::string whyNotAsOtherUser()
{
#if defined(_WIN32)
    return "Windows has no other user to run pnmhost as";
#else
    static const std::string why = probe();
    return why;
#endif
}

PnmhostRun runPnmhostAsOtherUser(const std::string& shellText, const std::string& arguments)
{
#if defined(_WIN32)
    return runPnmhostAfter(shellText, arguments);
#else
    // shellText must end its own command: "umask 0;" gives "umask 0; setpriv ...".
    return runPnmhostAfter(shellText + " " + switchCommand(), arguments);
#endif
}
