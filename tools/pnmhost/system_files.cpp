/*
 * Puts one set of file functions over two systems: the bodies for Windows's C runtime or for POSIX
 * calls are chosen at compile time, and the code after them is common to both. Status queries end
 * in statusFrom, which reduces the system's record to a FileStatus. copyAll works on descriptors
 * its caller has opened and still has to close, moving bytes through readSome and writeSome.
 */
#include "tools/pnmhost/system_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tools/pnmhost/private_folder.h"

namespace {

// One read's count, 1,048,576 bytes, fits the int that readSome and writeSome return.
constexpr std::size_t copyChunk = 1 << 20;

FileKind kindOf(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return FileKind::regular;
    case S_IFDIR: return FileKind::folder;
#if defined(_WIN32)
    case _S_IFCHR: return FileKind::streamNode;
#else
    // Comes from lstat: stat follows a link and reports what it leads to.
    case S_IFLNK: return FileKind::link;
    case S_IFCHR:
    case S_IFBLK:
    case S_IFIFO:
    case S_IFSOCK: return FileKind::streamNode;
#endif
    default: return FileKind::other;
    }
}

FileStatus statusFrom(const struct stat& system)
{
    const auto mode = static_cast<unsigned>(system.st_mode);
    return FileStatus{kindOf(mode), mode, static_cast<unsigned>(system.st_uid), static_cast<unsigned>(system.st_gid)};
}

#if defined(_WIN32)

int readSome(int file, void* buffer, std::size_t count)
{
    return _read(file, buffer, static_cast<unsigned>(count));
}

int writeSome(int file, const void* buffer, std::size_t count)
{
    return _write(file, buffer, static_cast<unsigned>(count));
}

#else

// A signal that arrives before any byte is read gives EINTR, which is no failure of the file;
// without the retry it would end a copy.
int readSome(int file, void* buffer, std::size_t count)
{
    ssize_t done;
    do {
        done = read(file, buffer, count);
    } while (done < 0 && errno == EINTR);
    return static_cast<int>(done);
}

// May take fewer bytes than `count`, so the caller loops over the rest.
int writeSome(int file, const void* buffer, std::size_t count)
{
    ssize_t done;
    do {
        done = write(file, buffer, count);
    } while (done < 0 && errno == EINTR);
    return static_cast<int>(done);
}

#endif

}  // namespace

#if defined(_WIN32)

int openForReading(const std::string& name)
{
    // Binary mode matters for image data: text mode would turn CR LF into LF and stop at a Ctrl-Z
    // byte.
    return _sopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYWR);
}

int openForWriting(const std::string& name)
{
    return _open(name.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT);
}

int createExclusive(const std::string& path)
{
    return _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_CREAT | _O_EXCL | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int closeFile(int file)
{
    return _close(file);
}

bool fileStatus(const std::string& path, bool, FileStatus* status)
{
    struct stat system;
    if (stat(path.c_str(), &system) != 0) return false;
    *status = statusFrom(system);
    return true;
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

int makeFolder(const std::string& path)
{
    return _mkdir(path.c_str());
}

void removeFolder(const std::string& path)
{
    _rmdir(path.c_str());
}

std::string temporaryParent()
{
    char path[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof path, path);
    // For a buffer that is too small the call returns the size it needs, and `path` then holds no
    // usable name.
    if (length == 0 || length > MAX_PATH) return ".";
    std::string parent(path, length);
    while (parent.size() > 1 && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    return parent;
}

#else

int openForReading(const std::string& name)
{
    int file;
    do {
        file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (file < 0 && errno == EINTR);
    return file;
}

int openForWriting(const std::string& name)
{
    int file;
    do {
        file = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    } while (file < 0 && errno == EINTR);
    return file;
}

int createExclusive(const std::string& path)
{
    // O_CREAT with O_EXCL makes the check and the creation one step, so two processes cannot both
    // succeed with the same name.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int closeFile(int file)
{
    // Not repeated on EINTR: Linux has already released the descriptor by then, and a second close
    // could hit a file another thread has just opened.
    return close(file);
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
    // Works only within one file system; across two it fails with EXDEV.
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

std::string temporaryParent()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

#endif

bool openFileStatus(int file, FileStatus* status)
{
    struct stat system;
    // Asks the descriptor, not a name, so the answer stays with the open file even if its name now
    // leads elsewhere.
    if (fstat(file, &system) != 0) return false;
    *status = statusFrom(system);
    return true;
}

void removeFile(const std::string& path)
{
    std::remove(path.c_str());
}

std::string copyAll(int from, int to, std::int64_t mostBytes)
{
    std::vector<char> buffer(copyChunk);
    std::int64_t copied = 0;
    for (;;) {
        const int got = readSome(from, buffer.data(), buffer.size());
        if (got < 0) return "cannot read: " + systemReason();
        if (got == 0) return "";
        copied += got;
        // Checked before the write, so `to` never gets more than `mostBytes`, but what earlier
        // rounds wrote stays there. With a limit of 3 MiB, full reads and a longer source, three
        // chunks are written and the fourth is refused; a source of exactly 3 MiB passes.
        if (copied > mostBytes) return "more than " + std::to_string(mostBytes >> 20) + " MiB to copy";
        // If 600 of 1000 bytes are taken, the next round offers the 400 from offset 600.
        for (int done = 0; done < got;) {
            const int put = writeSome(to, buffer.data() + done, static_cast<std::size_t>(got - done));
            // A write of 0 bytes counts as failure, since the loop would otherwise never advance;
            // it sets no errno, hence the fixed words.
            if (put <= 0) return "cannot write: " + (put < 0 ? systemReason() : std::string("nothing written"));
            done += put;
        }
    }
}
