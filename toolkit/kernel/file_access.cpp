// Offsets are 64-bit on 32-bit Linux too (the build's _FILE_OFFSET_BITS, see
// cmake/project_options.cmake), so files larger than 2 GiB still open.
#include "toolkit/kernel/file_access.h"

#if defined(_WIN32)
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace imgkernel {

#if defined(_WIN32)

int fileOpen(const char* name, const OpenRequest& request)
{
    int flags = _O_BINARY | _O_NOINHERIT;
    flags |= request.read && request.write ? _O_RDWR : request.write ? _O_WRONLY : _O_RDONLY;
    if (request.append) flags |= _O_APPEND;
    if (request.create) flags |= _O_CREAT;
    if (request.truncate) flags |= _O_TRUNC;
    if (request.exclusive) flags |= _O_EXCL;
    const int permission = request.writePermission ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    // Names come as UTF-8, which the narrow _open would read in the system's code page and so
    // miss every file named in another script. A name that is no UTF-8 is taken as the toolkit
    // always took it, in that code page.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (length <= 0) return _open(name, flags, permission);
    // The caller is C: no room for the wide name is a failed open, never an exception.
    std::wstring wide;
    try {
        wide.assign(static_cast<std::size_t>(length), L'\0');
    } catch (...) {
        errno = ENOMEM;
        return -1;
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, &wide[0], length);
    return _wopen(wide.c_str(), flags, permission);
}

std::int32_t fileRead(int file, void* buffer, std::int32_t count)
{
    return _read(file, buffer, static_cast<unsigned>(count));
}

std::int32_t fileWrite(int file, const void* buffer, std::int32_t count)
{
    return _write(file, buffer, static_cast<unsigned>(count));
}

std::int64_t fileSeek(int file, std::int64_t offset, SeekFrom from)
{
    const int origin = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
    return _lseeki64(file, offset, origin);
}

std::int64_t fileSize(int file)
{
    return _filelengthi64(file);
}

bool fileClose(int file)
{
    return _close(file) == 0;
}

#else

int fileOpen(const char* name, const OpenRequest& request)
{
    int flags = O_CLOEXEC;
    flags |= request.read && request.write ? O_RDWR : request.write ? O_WRONLY : O_RDONLY;
    if (request.append) flags |= O_APPEND;
    if (request.create) flags |= O_CREAT;
    if (request.truncate) flags |= O_TRUNC;
    if (request.exclusive) flags |= O_EXCL;
    // As on Windows, a file is always readable; the umask applies on top.
    const mode_t permission = request.writePermission ? 0666 : 0444;
    int file;
    do {
        file = ::open(name, flags, permission);
    } while (file < 0 && errno == EINTR);
    if (file < 0) return -1;
    // Windows refuses to open a directory as a file; so does the kernel everywhere.
    struct stat status;
    if (::fstat(file, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(file);
        return -1;
    }
    return file;
}

std::int32_t fileRead(int file, void* buffer, std::int32_t count)
{
    ssize_t done;
    do {
        done = ::read(file, buffer, static_cast<size_t>(count));
    } while (done < 0 && errno == EINTR);
    return static_cast<std::int32_t>(done);
}

std::int32_t fileWrite(int file, const void* buffer, std::int32_t count)
{
    ssize_t done;
    do {
        done = ::write(file, buffer, static_cast<size_t>(count));
    } while (done < 0 && errno == EINTR);
    return static_cast<std::int32_t>(done);
}

std::int64_t fileSeek(int file, std::int64_t offset, SeekFrom from)
{
    const int origin = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
    return static_cast<std::int64_t>(::lseek(file, static_cast<off_t>(offset), origin));
}

std::int64_t fileSize(int file)
{
    struct stat status;
    if (::fstat(file, &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_size);
}

// Not retried after EINTR: on Linux the descriptor is released whatever close reports.
bool fileClose(int file)
{
    return ::close(file) == 0;
}

#endif

}  // namespace imgkernel
