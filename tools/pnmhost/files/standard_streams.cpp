#include "tools/pnmhost/files/standard_streams.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "tools/pnmhost/system/system_files.h"

namespace {

constexpr int inputFile = 0;
constexpr int outputFile = 1;

int asBytes(int file)
{
#if defined(_WIN32)
    _setmode(file, _O_BINARY);
#endif
    return file;
}

}  // namespace

bool namesStandardStream(const std::string& name)
{
    return name == "-";
}

int standardInputFile()
{
    return asBytes(inputFile);
}

int standardOutputFile()
{
    return asBytes(outputFile);
}

bool isStandardOutput(const std::string& out)
{
    return namesStandardStream(out) || isOpenFile(out, outputFile);
}

#if defined(_WIN32)

// The C runtime keeps descriptors 0 to 2 for the standard streams even when the process was
// started without a handle for one, so no open can take their place; a write to such a one
// fails, and the null device takes it instead, as on other systems.
bool openClosedStandardDescriptors()
{
    for (int file = 0; file <= 2; ++file) {
        if (_get_osfhandle(file) >= 0) continue;
        const int null = _open("NUL", _O_RDWR | _O_BINARY | _O_NOINHERIT);
        if (null < 0) return false;
        const bool moved = null == file || _dup2(null, file) == 0;
        if (null != file) _close(null);
        if (!moved) return false;
    }
    return true;
}

#else

bool openClosedStandardDescriptors()
{
    for (int file = 0; file <= 2; ++file) {
        if (fcntl(file, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: every one below `file` is open by now.
        const int null = open("/dev/null", O_RDWR);
        if (null < 0) return false;
        if (null != file) {
            close(null);
            errno = EBADF;
            return false;
        }
    }
    return true;
}

#endif

void failWritesToBrokenPipes()
{
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
