// tools/pnmhost/files/ holds the files pnmhost opens itself: IN pinned while it is read, OUT
// prepared and replaced safely (links, same file, devices), private folders and the names an
// interrupted run must remove, and the standard descriptors. It knows nothing of the module.
//
// Where a save of OUT goes and how it takes OUT's place. A regular OUT (new or old) is replaced
// whole and at once: the module writes a file that no one else can reach, and only the complete
// file takes OUT's name, with OUT's old permission bits (and, for root, its owner and group).
// Where the system has them (Linux), that file is an unnamed one in OUT's own folder, which the
// module opens by the process's name for it: a new OUT is then one link into the folder, an old
// one a link to a private name and a rename over OUT, and a failed save leaves nothing to remove.
// Elsewhere it is a file in a private folder beside OUT, renamed over OUT. A link is followed
// (unless another user planted it in a shared folder): its target is replaced and the link
// stays. A device, FIFO or socket is never renamed over: the complete save is copied into it,
// since the module's save seeks back to finish a pixmap's header, which a pipe cannot; so is
// standard output, for an OUT of "-", and a file the user may write in a folder where the user
// may make no file (emptied first, as cp does). Such a copy never goes into IN itself. That save
// is an unnamed file among the temporary files where the system has them, else a file in a
// private folder there.
#pragma once

#include <string>
#include <vector>

#include "tools/pnmhost/system/system_files.h"

// The names a batch's output folder held when the batch began, read once for the whole batch: a
// save to a name that was not there needs no look at OUT first, a look that would wait for the
// folder's lock while the other threads' saves take their places in it. Something that appears
// at such a name meanwhile is replaced as any OUT is, keeping a regular file's mode and owner.
struct FolderNames {
    std::string folder;              // the OUTs' folder; empty when its names were not read
    std::vector<std::string> names;  // sorted
};
// The names of the folder of OUT `out`, unless it holds more than `mostNames` (each OUT is then
// looked at by itself) or they cannot be read, or the system has no unnamed files.
void readOutputFolderNames(const std::string& out, std::size_t mostNames, FolderNames* names);

// The private folders of one run, or of one thread of a batch: one for each folder it saves
// into, made at the first save there and kept empty between saves, so that a batch into one
// folder makes a single one.
struct SaveFolders {
    std::vector<std::string> parents;  // a folder saved into (the temporary files' for direct saves)
    std::vector<std::string> folders;  // the private folder made there
    const FolderNames* known = nullptr;  // a batch's: what its output folder held at the start
};
// Removes the folders, which no save holds any more; nothing else.
void removeSaveFolders(SaveFolders* folders);

struct OutputTarget {
    std::string path;      // the file replaced: OUT, or the file OUT's links lead to
    bool direct;           // a device, FIFO or socket: the save is copied into `path` itself
    bool inPlace;          // direct into a regular file, which is emptied first
    std::string folder;    // the private folder: beside `path`, or for a direct one among the temporary files
    int unnamed = -1;      // the unnamed file in `path`'s folder (a direct one's among the temporary
                           // files), held open; -1 when the save goes into `folder`
    std::string savePath;  // the name the module saves to
    bool keepsOld;         // a regular file stood at `path`: its mode and owner carry over
    unsigned mode;
    unsigned owner;
    unsigned group;
    // A direct OUT that stood at `path` when the save began, as it was then: the file opened at
    // the commit must be this one, or a name another user swapped meanwhile (for a link, say)
    // would be written through.
    bool seenKnown = false;
    FileStatus seen = {};
};

// Empty when the save may go ahead; else why OUT cannot be written ("folder d does not exist").
// `inStatus` (null when unknown) is what IN `in` is: a save that would write into it, rather
// than replace it, is refused.
std::string prepareOutput(const std::string& out, const std::string& in, const FileStatus* inStatus,
                          SaveFolders* folders, OutputTarget* target);
// Puts the complete save in OUT's place. Empty on success; else why not, with the new file gone.
std::string commitOutput(OutputTarget* target);
// After a failed save: removes the file this run's save made, and nothing else.
void abandonOutput(OutputTarget* target);
