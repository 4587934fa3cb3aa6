#include "bench/raw_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "toolkit/kernel/buffered_stream.h"

namespace {

#if defined(_WIN32)
// Binary, as the kernel opens every file: text mode would translate line ends on the way.
int openForReading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
int openForWriting(const char* path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long long sizeOf(int file) { return _filelengthi64(file); }
int readSome(int file, std::uint8_t* into, std::size_t count) { return _read(file, into, static_cast<unsigned>(count)); }
int writeSome(int file, const std::uint8_t* from, std::size_t count) { return _write(file, from, static_cast<unsigned>(count)); }
int closeFile(int file) { return _close(file); }
#else
int openForReading(const char* path) { return open(path, O_RDONLY); }
int openForWriting(const char* path) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644); }
long long sizeOf(int file)
{
    struct stat status {};
    return fstat(file, &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}
ssize_t readSome(int file, std::uint8_t* into, std::size_t count) { return read(file, into, count); }
ssize_t writeSome(int file, const std::uint8_t* from, std::size_t count) { return write(file, from, count); }
int closeFile(int file) { return close(file); }
#endif

// One call is enough to read a regular file; the loop only guards against a short count.
constexpr std::size_t largestRead = 1u << 30;
// Written in the pieces the kernel's streams hand the system. One write() of a whole large file
// is no faster when it goes well, and the system's write-back throttling stops it far more often
// and longer: of eight 190 MiB writes to new files on this machine, one call took 0.05 s seven
// times and up to 0.58 s the eighth, 1 MiB pieces 0.05 s every time.
constexpr std::size_t largestWrite = static_cast<std::size_t>(imgkernel::streamBufferSize);

}  // namespace

bool rawRead(const char* path, RawBytes* buffer, std::size_t* size)
{
    const int file = openForReading(path);
    if (file < 0) return false;
    const long long length = sizeOf(file);
    if (length < 0) {
        closeFile(file);
        return false;
    }
    const auto total = static_cast<std::size_t>(length);
    if (buffer->size() < total) buffer->resize(total);
    std::size_t done = 0;
    while (done < total) {
        const auto n = readSome(file, buffer->data() + done, std::min(total - done, largestRead));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    closeFile(file);
    if (size != nullptr) *size = total;
    return done == total;
}

bool rawWrite(const char* path, const RawBytes& bytes, std::size_t count)
{
    const int file = openForWriting(path);
    if (file < 0) return false;
    std::size_t done = 0;
    while (done < count) {
        const auto n = writeSome(file, bytes.data() + done, std::min(count - done, largestWrite));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return closeFile(file) == 0 && done == count;
}
