#include "tools/pnmhost/system/system_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <share.h>
#include <windows.h>

#include "toolkit/host/wide_names.h"
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t copyChunk = 1 << 20;

FileKind kindOf(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return FileKind::regular;
    case S_IFDIR: return FileKind::folder;
#if defined(_WIN32)
    case _S_IFCHR: return FileKind::streamNode;
#else
    case S_IFLNK: return FileKind::link;
    case S_IFCHR:
    case S_IFBLK:
    case S_IFIFO:
    case S_IFSOCK: return FileKind::streamNode;
#endif
    default: return FileKind::other;
    }
}

// Windows's wide status calls fill a record of another type than struct stat, with the same fields.
template <typename SystemStatus>
FileStatus statusFrom(const SystemStatus& system)
{
    const auto mode = static_cast<unsigned>(system.st_mode);
    return FileStatus{kindOf(mode),
                      mode,
                      static_cast<unsigned>(system.st_uid),
                      static_cast<unsigned>(system.st_gid),
                      static_cast<std::int64_t>(system.st_size),
                      static_cast<std::uint64_t>(system.st_dev),
                      static_cast<std::uint64_t>(system.st_ino)};
}

#if defined(_WIN32)

int readSome(int file, void* buffer, std::size_t count)
{
    return _read(file, buffer, static_cast<unsigned>(count));
}

int writeSome(int file, const void* buffer, std::size_t count)
{
    // Some C runtimes (wine's) call every write failure they do not know EINVAL, "Invalid
    // argument": a pipe whose reader went away, and a disk that took only part of the bytes (the
    // system's write succeeded short and left no error). Both are named as on any other system.
    SetLastError(ERROR_SUCCESS);
    const int done = _write(file, buffer, static_cast<unsigned>(count));
    if (done < 0 && errno == EINVAL) {
        const DWORD error = GetLastError();
        if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
            errno = EPIPE;
        } else if (error == ERROR_SUCCESS) {
            errno = ENOSPC;
        }
    }
    return done;
}

int duplicateFile(int file)
{
    return _dup(file);
}

#else

int readSome(int file, void* buffer, std::size_t count)
{
    ssize_t done;
    do {
        done = read(file, buffer, count);
    } while (done < 0 && errno == EINTR);
    return static_cast<int>(done);
}

int writeSome(int file, const void* buffer, std::size_t count)
{
    ssize_t done;
    do {
        done = write(file, buffer, count);
    } while (done < 0 && errno == EINTR);
    return static_cast<int>(done);
}

int duplicateFile(int file)
{
    return fcntl(file, F_DUPFD_CLOEXEC, 0);
}

#endif

}  // namespace

#if defined(_WIN32)

// Names are UTF-8 inside pnmhost; the narrow calls would read them in the system's code page and
// miss every file named in another script, so each call here takes the name's characters.

int openForReading(const std::string& name)
{
    return _wsopen(wideFromUtf8(name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYWR);
}

int openForWriting(const std::string& name)
{
    return _wopen(wideFromUtf8(name).c_str(), _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT);
}

int openForRewriting(const std::string& name)
{
    return _wopen(wideFromUtf8(name).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

bool emptyOpenFile(int file)
{
    return _chsize_s(file, 0) == 0;
}

int createExclusive(const std::string& path)
{
    // An open that lets the file be removed meanwhile: a cleanup can remove it while it is
    // written, and the system does once it is closed.
    const HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
                : error == ERROR_PATH_NOT_FOUND                             ? ENOENT
                                                                            : EACCES;
        return -1;
    }
    const int file = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (file < 0) CloseHandle(handle);
    return file;
}

int closeFile(int file)
{
    return _close(file);
}

std::int32_t readFileAt(int file, void* bytes, std::int32_t count, std::int64_t offset)
{
    if (_lseeki64(file, offset, SEEK_SET) != offset) return -1;
    return _read(file, bytes, static_cast<unsigned>(count));
}

int createUnnamed(const std::string&)
{
    errno = ENOSYS;
    return -1;
}

bool nameUnnamed(int, const std::string&)
{
    errno = ENOSYS;
    return false;
}

std::string openFileName(int)
{
    return "";
}

bool fileStatus(const std::string& path, bool, FileStatus* status)
{
    struct _stat64 system;
    if (_wstat64(wideFromUtf8(path).c_str(), &system) != 0) return false;
    *status = statusFrom(system);
    return true;
}

bool mayWrite(const std::string& path)
{
    return _waccess(wideFromUtf8(path).c_str(), 2) == 0;
}

bool renameOver(const std::string& from, const std::string& to)
{
    // The C runtime's rename refuses an existing target on Windows. While another process
    // replaces the same target, or reads it, the system refuses the move for a moment: it is
    // tried again for up to half a second.
    const std::wstring source = wideFromUtf8(from);
    const std::wstring target = wideFromUtf8(to);
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!busy || attempt == 50) {
            // The system's reason, for the caller's message: MoveFileExW sets no errno.
            errno = busy ? EACCES
                    : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                                      : EIO;
            return false;
        }
        Sleep(10);
    }
}

int makeFolder(const std::string& path)
{
    return _wmkdir(wideFromUtf8(path).c_str());
}

void removeFolder(const std::string& path)
{
    _wrmdir(wideFromUtf8(path).c_str());
}

void removeFile(const std::string& path)
{
    _wremove(wideFromUtf8(path).c_str());
}

bool folderNames(const std::string&, std::size_t, std::vector<std::string>*)
{
    return false;
}

std::string temporaryParent()
{
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH) return ".";
    std::string parent = utf8FromWide(std::wstring(path, length));
    while (parent.size() > 1 && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    return parent;
}

#else

namespace {

// open(2), tried again when a signal interrupts it (a FIFO's open waits for the other end).
int openRetried(const char* name, int flags, mode_t mode = 0)
{
    int file;
    do {
        file = open(name, flags, mode);
    } while (file < 0 && errno == EINTR);
    return file;
}

}  // namespace

int openForReading(const std::string& name)
{
    return openRetried(name.c_str(), O_RDONLY | O_CLOEXEC);
}

int openForWriting(const std::string& name)
{
    return openRetried(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

int openForRewriting(const std::string& name)
{
    return openRetried(name.c_str(), O_WRONLY | O_CLOEXEC);
}

bool emptyOpenFile(int file)
{
    return ftruncate(file, 0) == 0;
}

int createExclusive(const std::string& path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int closeFile(int file)
{
    return close(file);
}

std::int32_t readFileAt(int file, void* bytes, std::int32_t count, std::int64_t offset)
{
    ssize_t done;
    do {
        done = pread(file, bytes, static_cast<std::size_t>(count), static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    return static_cast<std::int32_t>(done);
}

int createUnnamed(const std::string& folder)
{
#if defined(O_TMPFILE)
    return openRetried(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#else
    errno = EOPNOTSUPP;
    return -1;
#endif
}

bool nameUnnamed(int file, const std::string& path)
{
    // The descriptor itself, where the system lets this process name it so; else the name the
    // process has for it, whose link is followed to the file.
    if (linkat(file, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
    const std::string own = openFileName(file);
    if (own.empty()) return false;
    return linkat(AT_FDCWD, own.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

std::string openFileName(int file)
{
    // /proc is not mounted everywhere: whether it names this process's files is tried once.
    static const bool named = [] {
        const int folder = openForReading("/proc/self/fd");
        if (folder < 0) return false;
        const std::string own = "/proc/self/fd/" + std::to_string(folder);
        struct stat held;
        struct stat viaOwn;
        const bool same = fstat(folder, &held) == 0 && stat(own.c_str(), &viaOwn) == 0 &&
                          held.st_dev == viaOwn.st_dev && held.st_ino == viaOwn.st_ino;
        closeFile(folder);
        return same;
    }();
    return named ? "/proc/self/fd/" + std::to_string(file) : "";
}

bool fileStatus(const std::string& path, bool ownStatus, FileStatus* status)
{
    struct stat system;
    if ((ownStatus ? lstat(path.c_str(), &system) : stat(path.c_str(), &system)) != 0) return false;
    *status = statusFrom(system);
    return true;
}

bool mayWrite(const std::string& path)
{
    return access(path.c_str(), W_OK) == 0;
}

bool renameOver(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

int makeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0700);
}

void removeFolder(const std::string& path)
{
    rmdir(path.c_str());
}

void removeFile(const std::string& path)
{
    std::remove(path.c_str());
}

bool folderNames(const std::string& folder, std::size_t mostNames, std::vector<std::string>* names)
{
    names->clear();
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return false;
    bool complete = true;
    errno = 0;
    while (const struct dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (names->size() == mostNames) {
            complete = false;
            break;
        }
        names->push_back(name);
    }
    if (errno != 0) complete = false;
    closedir(listing);
    return complete;
}

std::string temporaryParent()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

#endif

bool sameFile(const FileStatus& one, const FileStatus& other)
{
#if defined(_WIN32)
    (void)one;
    (void)other;
    return false;
#else
    return one.device == other.device && one.inode == other.inode;
#endif
}

bool isOpenFile(const std::string& path, int file)
{
    FileStatus named;
    FileStatus held;
    return fileStatus(path, false, &named) && openFileStatus(file, &held) && sameFile(named, held);
}

bool openFileStatus(int file, FileStatus* status)
{
#if defined(_WIN32)
    // The 32-bit call refuses a file of 2 GiB or more.
    struct _stat64 system;
    if (_fstat64(file, &system) != 0) return false;
#else
    struct stat system;
    if (fstat(file, &system) != 0) return false;
#endif
    *status = statusFrom(system);
    return true;
}

std::string copyAll(int from, int to, std::int64_t mostBytes,
                    const std::function<bool(const char* bytes, std::size_t count)>& enough)
{
    std::vector<char> buffer(copyChunk);
    std::int64_t copied = 0;
    for (;;) {
        const int got = readSome(from, buffer.data(), buffer.size());
        if (got < 0) return "cannot read: " + systemReason();
        if (got == 0) return "";
        copied += got;
        if (copied > mostBytes) return "more than " + std::to_string(mostBytes >> 20) + " MiB to copy";
        if (!writeAll(to, buffer.data(), static_cast<std::size_t>(got))) return "cannot write: " + systemReason();
        if (enough && enough(buffer.data(), static_cast<std::size_t>(got))) return "";
    }
}

bool writeAll(int file, const char* bytes, std::size_t count)
{
    for (std::size_t done = 0; done < count;) {
        const int put = writeSome(file, bytes + done, count - done);
        if (put <= 0) {
            // A write that takes nothing and names no reason would be tried for ever.
            if (put == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool closeCopy(int file)
{
    const int copy = duplicateFile(file);
    return copy >= 0 && closeFile(copy) == 0;
}

std::string systemReason()
{
    return systemReasonFor(errno);
}

#if defined(_WIN32)

namespace {

// Whether the disk that holds `path` has no byte left for the caller.
bool diskFull(const std::filesystem::path& path)
{
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = L".";
    ULARGE_INTEGER available;
    return GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) != 0 && available.QuadPart == 0;
}

}  // namespace

int writeErrorAt(const std::string& path, int error)
{
    return error == EINVAL && diskFull(std::filesystem::path(wideFromUtf8(path))) ? ENOSPC : error;
}

#else

int writeErrorAt(const std::string&, int error)
{
    return error;
}

#endif

std::string systemReasonFor(int error)
{
    return std::strerror(error);
}
