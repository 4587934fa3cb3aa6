/*
 * Prepares the process's standard input and output for image bytes, and turns a broken pipe into
 * an ordinary write error.
 */
#include "tools/pnmhost/standard_streams.h"

#include <csignal>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "tools/pnmhost/system_files.h"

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

void failWritesToBrokenPipes()
{
#if !defined(_WIN32)
    // The setting holds for the whole process: a write to a closed pipe then returns -1 with errno
    // EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
