// tools/pnmhost/system/ is pnmhost's bottom: the operating system's file calls and the names
// of files, the same on Linux and Windows for the layers above. It includes nothing of pnmhost.
//
// The file operations that pnmhost's parts share, beside the module's streams: through the C
// runtime on Windows and the system's calls elsewhere. A call that one step alone makes stays
// beside that step: output_target.cpp follows links and gives an OUT its owner and mode itself,
// standard_streams.cpp mends the standard descriptors, progress_bar.cpp asks for a terminal.
// -1, false (or a non-empty reason) on failure, with errno set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class FileKind { regular, folder, link, streamNode, other };

// What stands at a name: a stream node is a character or block device, a FIFO or a socket.
struct FileStatus {
    FileKind kind;
    unsigned mode;   // the permission bits and the type's, as the system gives them
    unsigned owner;
    unsigned group;
    std::int64_t size;  // in bytes, which may pass 2^31 on 32-bit systems too
    std::uint64_t device;  // with `inode`, which file it is (see sameFile)
    std::uint64_t inode;
};

// False when nothing can be found at `path` (errno ENOENT when there is nothing). A link is
// followed, unless `ownStatus`: then a link answers for itself (Windows has none to follow).
bool fileStatus(const std::string& path, bool ownStatus, FileStatus* status);
bool openFileStatus(int file, FileStatus* status);
// Whether two statuses are of one file: the same device and the same file on it (false on
// Windows, whose status calls give no file identity).
bool sameFile(const FileStatus& one, const FileStatus& other);
// Whether `path` leads to the file open as `file` (see sameFile).
bool isOpenFile(const std::string& path, int file);
// Whether the caller may write the file, as the system judges it for its real user.
bool mayWrite(const std::string& path);
// Renames `from` over `to`, replacing a file that is there.
bool renameOver(const std::string& from, const std::string& to);
// A new folder only its owner may enter; fails when the name is taken, never follows a link.
int makeFolder(const std::string& path);
// Removes an empty folder; a file.
void removeFolder(const std::string& path);
void removeFile(const std::string& path);

// For reading, held as long as it is open; on Windows nobody may write the file or rename
// another over it meanwhile.
int openForReading(const std::string& name);
// An existing file, device or FIFO for writing at its end, neither created nor emptied: a file
// that a shell opened for pnmhost's standard output with >> keeps what it held.
int openForWriting(const std::string& name);
// An existing file for writing from its start, never created and not emptied yet: the caller
// empties it (emptyOpenFile) once it knows the file is the one it means, as cp and a shell's >
// write into a file they may not replace.
int openForRewriting(const std::string& name);
// Cuts an open file to no bytes. False, with errno set, when the system refuses.
bool emptyOpenFile(int file);
// A new file that nobody else can have made, never through a link; only its owner may read it.
// On Windows it may be removed while open, and goes at its close.
int createExclusive(const std::string& path);
// A new file without a name in `folder`, for reading and writing, which no other process can
// open; it keeps the permission bits a created file gets (0666 less the umask) and vanishes at
// its close unless it was named meanwhile. -1 where the system or the file system has no such
// files (always on Windows), as on any other failure.
int createUnnamed(const std::string& folder);
// Gives an unnamed file its first name, in the folder it was made in; fails (EEXIST) when the
// name is taken, and never follows a link there.
bool nameUnnamed(int file, const std::string& path);
// The process's own name for one of its open files ("/proc/self/fd/5"): it leads to that file
// whatever is renamed over the file's names, or whether it has any. Empty where the system gives
// open files no names (Windows, or no /proc).
std::string openFileName(int file);
int closeFile(int file);
// Reads up to `count` bytes of `file` from `offset` on, in one call (repeated only when
// interrupted), whatever the file's own offset is: the bytes read, 0 at its end, -1 with errno
// set. Windows moves the file's offset there first; elsewhere it stays where it was.
std::int32_t readFileAt(int file, void* bytes, std::int32_t count, std::int64_t offset);
// Copies what `from` delivers to its end into `to`, or until `enough` (when given), asked with
// the bytes of each read once they are written, answers true. Empty on success; else why not.
// More than `mostBytes` is refused, so that a source without end stops.
std::string copyAll(int from, int to, std::int64_t mostBytes,
                    const std::function<bool(const char* bytes, std::size_t count)>& enough = nullptr);
// Writes all `count` bytes, however many calls the system takes for them; false, with errno set,
// when it refuses one (a pipe whose reader went away is EPIPE on every system).
bool writeAll(int file, const char* bytes, std::size_t count);
// Closes a copy of `file`'s descriptor, which reports what the file system could not store
// (as NFS does at a close) while `file` itself stays open. False, with errno set, when it fails.
bool closeCopy(int file);
// The names in `folder` (not "." and ".."), unless it holds more than `mostNames`: then, when it
// cannot be read, and on Windows, false.
bool folderNames(const std::string& folder, std::size_t mostNames, std::vector<std::string>* names);
// The folder for temporary files: TMPDIR (Windows: the system's temporary folder), else /tmp.
std::string temporaryParent();
// The system's reason for the latest failed call, as strerror says it: the one wording of the
// system's errors in pnmhost's messages (a write that pnmhost makes itself has its Windows
// errors named as elsewhere already, see writeAll).
std::string systemReason();
// The reason for the errno `error`, noted at an earlier failure.
std::string systemReasonFor(int error);
// Why a write to the file at `path`, made through streams pnmhost does not hold (the module's
// save, the BMP writer's), failed with errno `error`: on Windows, where the C runtime (wine's)
// answers EINVAL for the write that fills a disk and leaves no error to ask for afterwards,
// ENOSPC when the disk has no byte left. Elsewhere `error` as it is.
int writeErrorAt(const std::string& path, int error);
