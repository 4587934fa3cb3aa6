#include "tools/pnmhost/files/output_target.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tools/pnmhost/system/file_name.h"
#include "tools/pnmhost/files/interrupt_cleanup.h"
#include "tools/pnmhost/files/private_folder.h"
#include "tools/pnmhost/files/standard_streams.h"
#include "tools/pnmhost/system/system_files.h"

namespace {

// The one file the module creates in the private folder: a short name, so that an OUT whose own
// name is as long as the system allows still has a temporary file.
const char savedFileName[] = "new";

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = lastSlash(path);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

#if defined(_WIN32)

std::string followLinks(const std::string& path, bool* throughProcess, bool* planted)
{
    *throughProcess = false;
    *planted = false;
    return path;
}

void keepModeAndOwner(const OutputTarget&) {}

// Windows's status calls give no file identity, and pnmhost follows no link there.
bool isTheFileSeen(int, const OutputTarget&)
{
    return true;
}

#else

// Whether the file open as `file` is the one OUT was when the save began (when it was known).
bool isTheFileSeen(int file, const OutputTarget& target)
{
    if (!target.seenKnown) return true;
    FileStatus now;
    return openFileStatus(file, &now) && sameFile(now, target.seen);
}

// Whether an open would follow the link `link`, owned by `linkOwner`, on a system that guards
// shared folders (Linux's fs.protected_symlinks): not in a folder that anyone may write and only
// a file's owner may remove from (sticky, as /tmp), unless the link is the user's own or the
// folder owner's. Anyone can plant a link there that leads to another user's files. The system's
// guard sees only the links it follows itself, never the ones pnmhost reads, so pnmhost applies
// it whatever the system is set to.
bool openWouldFollow(const std::string& link, uid_t linkOwner)
{
    struct stat folder;
    if (stat(folderOf(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || linkOwner == geteuid() || linkOwner == folder.st_uid;
}

// The file a chain of links from `path` (a link) ends at, each relative link taken from its own
// folder. A chain through the process's own descriptors (/proc, /dev/fd) names an open file
// rather than a path that can be replaced: `throughProcess` says so. A link that an open would
// not follow (see openWouldFollow) ends the walk with `planted` set.
std::string followLinks(const std::string& path, bool* throughProcess, bool* planted)
{
    std::string current = path;
    *throughProcess = false;
    *planted = false;
    for (int depth = 0; depth < 40; ++depth) {
        if (current.rfind("/proc/", 0) == 0 || current.rfind("/dev/fd/", 0) == 0) *throughProcess = true;
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        if (!openWouldFollow(current, status.st_uid)) {
            *planted = true;
            return current;
        }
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

// The complete save into a device or FIFO, which takes it as a stream, or into a regular file
// emptied first (`inPlace`). Nothing is emptied or written before the file opened is known to be
// the one looked at when the save began.
std::string copyInto(const std::string& saved, const OutputTarget& target)
{
    const std::string& node = target.path;
    const int from = openForReading(saved);
    if (from < 0) return "cannot read the saved file: " + systemReason();
    const bool standardOutput = namesStandardStream(node);
    const int to = standardOutput ? standardOutputFile() : target.inPlace ? openForRewriting(node) : openForWriting(node);
    std::string problem;
    if (to < 0) {
        problem = "cannot open " + node + ": " + systemReason();
    } else if (!standardOutput && !isTheFileSeen(to, target)) {
        problem = node + " is no longer the file it was when the save began; not written";
    } else if (target.inPlace && !emptyOpenFile(to)) {
        problem = "cannot write " + node + ": " + systemReason();
    } else {
        problem = copyAll(from, to, std::numeric_limits<std::int64_t>::max());
    }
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

// An unnamed file in `folder` for the save, where the system has such files and a name by which
// the module can open one. False otherwise, for the private folder instead: any other reason the
// folder takes no file (missing, not a folder, not writable) is then found and said there.
bool saveUnnamed(const std::string& folder, OutputTarget* target)
{
    const int file = createUnnamed(folder);
    if (file < 0) return false;
    target->savePath = openFileName(file);
    if (target->savePath.empty()) {
        closeFile(file);
        return false;
    }
    target->unnamed = file;
    return true;
}

// The save goes to a file in the private folder, whose name is remembered before the module
// makes it. Empty when it may go ahead.
std::string savePrivately(OutputTarget* target)
{
    target->savePath = target->folder + "/" + savedFileName;
    if (rememberPrivateFile(target->savePath)) return "";
    return "cannot make a temporary file: " + systemReason();
}

// Whether `out` was not in the batch's output folder when the batch began.
bool knownAbsent(const FolderNames* known, const std::string& out)
{
    if (known == nullptr || known->folder.empty() || folderOf(out) != known->folder) return false;
    const std::string name = out.substr(out.rfind('/') + 1);
    if (!std::binary_search(known->names.begin(), known->names.end(), name)) {
        errno = ENOENT;
        return true;
    }
    return false;
}

// A regular file that appeared at `path` since OUT was looked at is replaced as an old OUT is:
// refused when the user may not write it, else its mode and owner carry over. False, with errno
// set, when it is refused.
bool takeOverAppeared(OutputTarget* target)
{
    FileStatus status;
    if (!fileStatus(target->path, true, &status) || status.kind != FileKind::regular) return true;
    if (!mayWrite(target->path)) return false;
    target->mode = status.mode;
    target->owner = status.owner;
    target->group = status.group;
    keepModeAndOwner(*target);
    return true;
}

// Names the complete unnamed file `path`: one link where nothing stands there; else a link to a
// private name beside it and a rename of that over `path`, in one name step, so that an
// interruption finds either the old `path` or the new one, and no private name. False, with
// errno set and no name left behind, when it cannot.
bool placeUnnamed(OutputTarget* target)
{
    if (!target->keepsOld && nameUnnamed(target->unnamed, target->path)) return true;
    if (!target->keepsOld && (errno != EEXIST || !takeOverAppeared(target))) return false;
    NameStep step;
    beginNameStep(&step);
    std::string reason;
    const std::string name = namePrivately(target->unnamed, folderOf(target->path), &reason);
    bool placed = !name.empty() && renamePrivateOver(name, target->path);
    const int error = errno;
    if (!name.empty() && !placed) removePrivateFile(name);
    endNameStep(&step);
    errno = error;
    return placed;
}

// Whatever name the unnamed file got is its own now; without one, it goes with this descriptor.
void releaseUnnamed(OutputTarget* target)
{
    if (target->unnamed >= 0) closeFile(target->unnamed);
    target->unnamed = -1;
}

}  // namespace

void readOutputFolderNames(const std::string& out, std::size_t mostNames, FolderNames* names)
{
    *names = FolderNames{};
    // Without unnamed files every save looks at its folder anyway.
    const std::string folder = folderOf(out);
    const int probe = createUnnamed(folder);
    if (probe < 0) return;
    closeFile(probe);
    if (!folderNames(folder, mostNames, &names->names)) {
        names->names.clear();
        return;
    }
    std::sort(names->names.begin(), names->names.end());
    names->folder = folder;
}

void removeSaveFolders(SaveFolders* folders)
{
    for (const std::string& folder : folders->folders) removePrivateFolder(folder);
    *folders = SaveFolders{};
}

std::string prepareOutput(const std::string& out, const std::string& in, const FileStatus* inStatus,
                          SaveFolders* folders, OutputTarget* target)
{
    *target = OutputTarget{};
    // What OUT itself is, and (for a link) what it leads to. Standard output is no name: it is
    // written into as a device is.
    const bool standardOutput = namesStandardStream(out);
    FileStatus status{};
    bool exists = !standardOutput && !knownAbsent(folders->known, out) && fileStatus(out, true, &status);
    if (!standardOutput && !exists && errno != ENOENT) return systemReason();
    bool throughProcess = false;
    std::string path = out;
    if (exists && status.kind == FileKind::link) {
        bool planted = false;
        path = followLinks(out, &throughProcess, &planted);
        if (planted) return "OUT is a link that another user owns in a shared folder; not followed";
        exists = fileStatus(out, false, &status);
        if (!exists && errno != ENOENT) return systemReason();
    }
    // A file the user may write, where the user may make no file beside it: written into.
    const bool inPlace = exists && status.kind == FileKind::regular && !throughProcess &&
                         !mayWrite(folderOf(path)) && mayWrite(path);
    std::string reason;
    if (standardOutput || inPlace || (exists && (status.kind == FileKind::streamNode || throughProcess))) {
        // A regular IN written into (through /proc/self/fd, or as standard output) would get the
        // image after its own bytes; cp refuses it. Rewritten whole once the load is over, it
        // is replaced, as by any save over IN.
        FileStatus written = status;
        const bool known = !standardOutput || openFileStatus(standardOutputFile(), &written);
        if (!inPlace && known && written.kind == FileKind::regular && inStatus != nullptr &&
            sameFile(written, *inStatus)) {
            return in + " and " + out + " are the same file";
        }
        target->path = inPlace ? path : out;
        target->direct = true;
        target->inPlace = inPlace;
        target->seenKnown = exists;
        target->seen = status;
        // An unnamed save among the temporary files leaves nothing there however pnmhost ends.
        if (saveUnnamed(temporaryParent(), target)) return "";
        target->folder = privateFolderIn(temporaryParent(), folders, &reason);
        if (target->folder.empty()) return "cannot make a temporary folder: " + reason;
        return savePrivately(target);
    }
    if (exists && status.kind == FileKind::folder) return out + " is a folder";
    if (exists && !mayWrite(out)) return "cannot write " + out + ": " + systemReason();

    target->path = path;
    target->keepsOld = exists;
    target->mode = status.mode;
    target->owner = status.owner;
    target->group = status.group;
    const std::string folder = folderOf(path);
    if (saveUnnamed(folder, target)) return "";
    target->folder = privateFolderIn(folder, folders, &reason);
    if (target->folder.empty()) {
        FileStatus folderStatus;
        const bool found = fileStatus(folder, false, &folderStatus);
        if (!found && errno == ENOENT) return "folder " + folder + " does not exist";
        if (found && folderStatus.kind != FileKind::folder) return folder + " is not a folder";
        // A new OUT would be created in that folder, as cp creates it: said as cp says it.
        if (!exists) return "cannot create " + out + ": " + reason;
        return "cannot make a temporary folder in " + folder + ": " + reason;
    }
    return savePrivately(target);
}

std::string commitOutput(OutputTarget* target)
{
    if (target->direct) {
        const std::string problem = copyInto(target->savePath, *target);
        abandonOutput(target);
        return problem;
    }
    if (target->keepsOld) keepModeAndOwner(*target);
    const bool placed =
        target->unnamed >= 0 ? placeUnnamed(target) : renamePrivateOver(target->savePath, target->path);
    if (!placed) {
        const std::string problem = "cannot put the new file in place of " + target->path + ": " +
                                    systemReason() + " (the new file was removed)";
        abandonOutput(target);
        return problem;
    }
    releaseUnnamed(target);
    return "";
}

void abandonOutput(OutputTarget* target)
{
    if (target->unnamed >= 0) {
        releaseUnnamed(target);
    } else {
        // Nobody but this run can have put anything into the private folder.
        removePrivateFile(target->savePath);
    }
}
