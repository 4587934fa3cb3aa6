#include "tools/pnmhost/output_target.h"

#include <cerrno>
#include <cstring>
#include <limits>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tools/pnmhost/private_folder.h"
#include "tools/pnmhost/standard_streams.h"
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

std::string followLinks(const std::string& path, bool* throughProcess)
{
    *throughProcess = false;
    return path;
}

void keepModeAndOwner(const OutputTarget&) {}

#else

// The file a chain of links from `path` (a link) ends at, each relative link taken from its own
// folder. A chain through the process's own descriptors (/proc, /dev/fd) names an open file
// rather than a path that can be replaced: `throughProcess` says so.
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
    const bool standardOutput = namesStandardStream(node);
    const int to = standardOutput ? standardOutputFile() : openForWriting(node);
    std::string problem = to < 0 ? "cannot open " + node + ": " + systemReason()
                                 : copyAll(from, to, std::numeric_limits<std::int64_t>::max());
    if (to >= 0 && !standardOutput && closeFile(to) != 0 && problem.empty()) {
        problem = "cannot write: " + systemReason();
    }
    closeFile(from);
    return problem;
}

// The run's private folder in `parent`, made at the first save there. Empty, with the reason,
// when it cannot be made.
std::string privateFolderIn(const std::string& parent, SaveFolders* folders, std::string* reason)
{
    for (std::size_t i = 0; i < folders->parents.size(); ++i) {
        if (folders->parents[i] == parent) return folders->folders[i];
    }
    const std::string folder = makePrivateFolder(parent, reason);
    if (!folder.empty()) {
        folders->parents.push_back(parent);
        folders->folders.push_back(folder);
    }
    return folder;
}

}  // namespace

void removeSaveFolders(SaveFolders* folders)
{
    for (const std::string& folder : folders->folders) removePrivateFolder(folder);
    *folders = SaveFolders{};
}

std::string prepareOutput(const std::string& out, SaveFolders* folders, OutputTarget* target)
{
    *target = OutputTarget{};
    // What OUT itself is, and (for a link) what it leads to. Standard output is no name: it is
    // written into as a device is.
    const bool standardOutput = namesStandardStream(out);
    FileStatus status;
    bool exists = !standardOutput && fileStatus(out, true, &status);
    if (!standardOutput && !exists && errno != ENOENT) return systemReason();
    bool throughProcess = false;
    std::string path = out;
    if (exists && status.kind == FileKind::link) {
        path = followLinks(out, &throughProcess);
        exists = fileStatus(out, false, &status);
        if (!exists && errno != ENOENT) return systemReason();
    }
    std::string reason;
    if (standardOutput || (exists && (status.kind == FileKind::streamNode || throughProcess))) {
        target->path = out;
        target->direct = true;
        target->folder = privateFolderIn(temporaryParent(), folders, &reason);
        if (target->folder.empty()) return "cannot make a temporary folder: " + reason;
        target->savePath = target->folder + "/" + savedFileName;
        return "";
    }
    if (exists && status.kind == FileKind::folder) return out + " is a folder";
    if (exists && !mayWrite(out)) return "cannot write " + out + ": " + systemReason();

    const std::string folder = folderOf(path);
    target->folder = privateFolderIn(folder, folders, &reason);
    if (target->folder.empty()) {
        FileStatus folderStatus;
        const bool found = fileStatus(folder, false, &folderStatus);
        if (!found && errno == ENOENT) return "folder " + folder + " does not exist";
        if (found && folderStatus.kind != FileKind::folder) return folder + " is not a folder";
        return "cannot make a temporary folder in " + folder + ": " + reason;
    }
    target->path = path;
    target->savePath = target->folder + "/" + savedFileName;
    target->keepsOld = exists;
    target->mode = status.mode;
    target->owner = status.owner;
    target->group = status.group;
    return "";
}

std::string commitOutput(OutputTarget* target)
{
    if (target->direct) {
        const std::string problem = copyInto(target->savePath, target->path);
        abandonOutput(target);
        return problem;
    }
    if (target->keepsOld) keepModeAndOwner(*target);
    if (!renameOver(target->savePath, target->path)) {
        const std::string problem = "cannot put the new file in place of " + target->path + ": " +
                                    systemReason() + " (the new file was removed)";
        abandonOutput(target);
        return problem;
    }
    return "";
}

void abandonOutput(OutputTarget* target)
{
    // Nobody but this run can have put anything into the private folder.
    removeFile(target->savePath);
}
