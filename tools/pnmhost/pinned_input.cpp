#include "tools/pnmhost/pinned_input.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "filter/protocol.h"
#include "tools/pnmhost/private_folder.h"
#include "tools/pnmhost/refusal_text.h"

namespace {

const char copyFileName[] = "in";
// More than any image the host can hold takes in its plainest form; a source without end (a
// device such as /dev/zero) stops here instead of filling the disk.
constexpr std::int64_t mostCopiedBytes = std::int64_t{8} << 30;
constexpr std::size_t copyChunk = 1 << 20;

#if defined(_WIN32)

// Nobody may write IN while it is held, nor rename another file over it: the module's own opens
// for reading are still allowed.
int openHeld(const std::string& name)
{
    return _sopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYWR);
}

int createCopy(const std::string& path)
{
    return _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_CREAT | _O_EXCL | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int readSome(int file, void* buffer, std::size_t count)
{
    return _read(file, buffer, static_cast<unsigned>(count));
}

int writeSome(int file, const void* buffer, std::size_t count)
{
    return _write(file, buffer, static_cast<unsigned>(count));
}

int closeFile(int file)
{
    return _close(file);
}

std::string temporaryParent()
{
    char path[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof path, path);
    if (length == 0 || length > MAX_PATH) return ".";
    std::string parent(path, length);
    while (parent.size() > 1 && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    return parent;
}

// The held file cannot change (see openHeld): the module opens it by its own name.
std::string nameForHeldFile(const std::string& name, int)
{
    return name;
}

#else

int openHeld(const std::string& name)
{
    int file;
    do {
        file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (file < 0 && errno == EINTR);
    return file;
}

int createCopy(const std::string& path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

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

int closeFile(int file)
{
    return close(file);
}

std::string temporaryParent()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// The process's own name for the open file: whatever is renamed over IN's name later, this one
// still leads to the file that was opened.
std::string nameForHeldFile(const std::string& name, int file)
{
    const std::string own = "/proc/self/fd/" + std::to_string(file);
    struct stat held;
    struct stat viaOwn;
    if (fstat(file, &held) == 0 && stat(own.c_str(), &viaOwn) == 0 && held.st_dev == viaOwn.st_dev &&
        held.st_ino == viaOwn.st_ino) {
        return own;
    }
    return name;
}

#endif

// Copies everything `source` delivers into a new file in a private folder. Empty on success;
// else why not.
std::string copyIntoPrivateFolder(int source, PinnedInput* input)
{
    std::string reason;
    input->copyFolder = makePrivateFolder(temporaryParent(), &reason);
    if (input->copyFolder.empty()) return "cannot make a temporary folder for a copy: " + reason;
    input->loadName = input->copyFolder + "/" + copyFileName;
    const int copy = createCopy(input->loadName);
    if (copy < 0) return "cannot make a copy: " + systemReason();
    std::vector<char> buffer(copyChunk);
    std::int64_t copied = 0;
    std::string problem;
    for (;;) {
        const int got = readSome(source, buffer.data(), buffer.size());
        if (got < 0) {
            problem = "cannot read: " + systemReason();
            break;
        }
        if (got == 0) break;
        copied += got;
        if (copied > mostCopiedBytes) {
            problem = "more than " + std::to_string(mostCopiedBytes >> 30) + " GiB to copy";
            break;
        }
        for (int done = 0; done < got && problem.empty();) {
            const int put = writeSome(copy, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put <= 0) {
                problem = "cannot copy: " + systemReason();
            } else {
                done += put;
            }
        }
        if (!problem.empty()) break;
    }
    if (closeFile(copy) != 0 && problem.empty()) problem = "cannot copy: " + systemReason();
    return problem;
}

}  // namespace

std::string pinInput(const std::string& name, PinnedInput* input)
{
    *input = PinnedInput{name, name, -1, ""};
    struct stat status;
    // Windows opens no folder as a file, and says so less plainly.
    if (stat(name.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR) {
        return std::strerror(EISDIR);
    }
    input->file = openHeld(name);
    if (input->file < 0) return systemReason();
    if (fstat(input->file, &status) != 0) return systemReason();
    if ((status.st_mode & S_IFMT) == S_IFDIR) return std::strerror(EISDIR);
    if ((status.st_mode & S_IFMT) == S_IFREG) {
        input->loadName = nameForHeldFile(name, input->file);
        return "";
    }
    const std::string problem = copyIntoPrivateFolder(input->file, input);
    closeFile(input->file);
    input->file = -1;
    return problem;
}

void releaseInput(PinnedInput* input)
{
    if (input->file >= 0) closeFile(input->file);
    input->file = -1;
    removePrivateFolder(input->copyFolder, input->copyFolder.empty() ? "" : copyFileName);
    input->copyFolder.clear();
}

std::string inputRefusalLine(const std::string& name, const std::string& reason)
{
    return refusalLine(name, "cannot open", OpenFailed, reason.c_str());
}
