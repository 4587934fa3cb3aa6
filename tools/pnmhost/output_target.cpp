#include "tools/pnmhost/output_target.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tools/pnmhost/private_folder.h"
#include "tools/pnmhost/system_files.h"

namespace {

// The one file the module creates in the private folder: a short name, so that an OUT whose own
// name is as long as the system allows still has a temporary file.
const char savedFileName[] = "new";

std::string folderOf(const std::string& path)
{
#if defined(_WIN32)
    const std::string::size_type slash = path.find_last_of("/\\");
#else
    const std::string::size_type slash = path.rfind('/');
#endif
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

#if defined(_WIN32)

bool isStreamNode(const struct stat& status)
{
    return (status.st_mode & _S_IFMT) == _S_IFCHR;
}

std::string followLinks(const std::string& path, bool* throughProcess)
{
    *throughProcess = false;
    return path;
}

bool mayWrite(const std::string& path)
{
    return _access(path.c_str(), 2) == 0;
}

bool renameOver(const std::string& from, const std::string& to)
{
    // The C runtime's rename refuses an existing target on Windows.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void keepModeAndOwner(const OutputTarget&) {}

#else

bool isStreamNode(const struct stat& status)
{
    return S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISFIFO(status.st_mode) ||
           S_ISSOCK(status.st_mode);
}

// The file a chain of links ends at, each relative link taken from its own folder. A chain
// through the process's own descriptors (/proc, /dev/fd) names an open file rather than a path
// that can be replaced: `throughProcess` says so.
std::string followLinks(const std::string& path, bool* throughProcess)
{
    std::string current = path;
    *throughProcess = false;
    for (int depth = 0; depth < 40; ++depth) {
        if (current.rfind("/proc/", 0) == 0 || current.rfind("/dev/fd/", 0) == 0) *throughProcess = true;
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(current.c_str(), &link[0], link.size());
        if (length < 0) return current;
        link.resize(static_cast<std::size_t>(length));
        current = link[0] == '/' ? link : folderOf(current) + "/" + link;
    }
    return current;
}

bool mayWrite(const std::string& path)
{
    return access(path.c_str(), W_OK) == 0;
}

bool renameOver(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Only root may give a file away; everyone else keeps the permission bits of the file replaced.
void keepModeAndOwner(const OutputTarget& target)
{
    mode_t mode = static_cast<mode_t>(target.mode) & 0777;
    if (geteuid() == 0 && chown(target.savePath.c_str(), target.owner, target.group) == 0) {
        mode = static_cast<mode_t>(target.mode) & 07777;
    }
    chmod(target.savePath.c_str(), mode);
}

#endif

// The complete save into a device or FIFO, which takes it as a stream.
std::string copyInto(const std::string& saved, const std::string& node)
{
    const int from = openForReading(saved);
    if (from < 0) return "cannot read the saved file: " + systemReason();
    const int to = openForWriting(node);
    std::string problem = to < 0 ? "cannot open " + node + ": " + systemReason()
                                 : copyAll(from, to, std::numeric_limits<std::int64_t>::max());
    if (to >= 0 && closeFile(to) != 0 && problem.empty()) problem = "cannot write: " + systemReason();
    closeFile(from);
    return problem;
}

}  // namespace

std::string prepareOutput(const std::string& out, OutputTarget* target)
{
    *target = OutputTarget{};
    struct stat status;
    const bool exists = stat(out.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) return systemReason();
    bool throughProcess = false;
    const std::string path = followLinks(out, &throughProcess);
    std::string reason;
    if (exists && (isStreamNode(status) || throughProcess)) {
        target->path = out;
        target->direct = true;
        target->folder = makePrivateFolder(temporaryParent(), &reason);
        if (target->folder.empty()) return "cannot make a temporary folder: " + reason;
        target->savePath = target->folder + "/" + savedFileName;
        return "";
    }
    if (exists && (status.st_mode & S_IFMT) == S_IFDIR) return out + " is a folder";
    if (exists && !mayWrite(out)) return "cannot write " + out + ": " + systemReason();

    const std::string folder = folderOf(path);
    struct stat folderStatus;
    if (stat(folder.c_str(), &folderStatus) != 0) {
        if (errno == ENOENT) return "folder " + folder + " does not exist";
        return "folder " + folder + ": " + systemReason();
    }
    if ((folderStatus.st_mode & S_IFMT) != S_IFDIR) return folder + " is not a folder";
    target->folder = makePrivateFolder(folder, &reason);
    if (target->folder.empty()) return "cannot make a temporary folder in " + folder + ": " + reason;
    target->path = path;
    target->savePath = target->folder + "/" + savedFileName;
    target->keepsOld = exists;
    target->mode = static_cast<unsigned>(status.st_mode);
    target->owner = static_cast<unsigned>(status.st_uid);
    target->group = static_cast<unsigned>(status.st_gid);
    return "";
}

std::string commitOutput(OutputTarget* target)
{
    std::string problem;
    if (target->direct) {
        problem = copyInto(target->savePath, target->path);
    } else if (target->keepsOld) {
        keepModeAndOwner(*target);
    }
    if (!target->direct && !renameOver(target->savePath, target->path)) {
        problem = "cannot put the new file in place of " + target->path + ": " + systemReason() +
                  " (the new file was removed)";
    }
    abandonOutput(target);
    return problem;
}

void abandonOutput(OutputTarget* target)
{
    // Nobody but this run can have put anything into the private folder.
    removePrivateFolder(target->folder, savedFileName);
    target->folder.clear();
}
