#include "tests/pnmhost/run_pnmhost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/test_folder.h"

#if defined(_WIN32)
#include "toolkit/host/wide_names.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// The test program is a Windows process under wine too: _popen starts pnmhost.exe through the
// command interpreter, and _pclose answers pnmhost's exit code.
// The command goes wide, as a user's does, so that names in any script reach pnmhost whole.
const std::string programCommand = buildTopPath("pnmhost.exe");
FILE* openPipe(const std::string& command)
{
    return _wpopen(wideFromUtf8(command).c_str(), L"r");
}
int closePipe(FILE* pipe) { return _pclose(pipe); }
int exitStatus(int closeResult) { return closeResult; }
#else
// A sanitizer's report exits with 1 unless told otherwise, which would pass for a refusal.
const std::string programCommand =
    "ASAN_OPTIONS=\"$ASAN_OPTIONS:exitcode=86\" UBSAN_OPTIONS=\"$UBSAN_OPTIONS:exitcode=86\" " +
    buildTopPath("pnmhost");
FILE* openPipe(const std::string& command) { return popen(command.c_str(), "r"); }
int closePipe(FILE* pipe) { return pclose(pipe); }
int exitStatus(int closeResult)
{
    if (closeResult == -1 || !WIFEXITED(closeResult)) return -1;
    return WEXITSTATUS(closeResult);
}
#endif

// Where a run's standard error goes, in the test program's folder, to be read back once the
// program has ended: a pipe for it as well would need a second reader while the first waits.
const char errorsFile[] = "pnmhost_stderr.txt";

// pnmhost keeps a copy of standard input, and a save for standard output, in a private folder
// under the system's temporary folder: for the tests, under one in the working folder. A test
// that names its own (TMPDIR=... before the program) still has it.
void useOwnTemporaryFolder()
{
    static const bool done = [] {
        const std::filesystem::path folder = std::filesystem::current_path() / "pnmhost_tmp";
        std::filesystem::create_directories(folder);
#if defined(_WIN32)
        _wputenv((L"TMP=" + folder.wstring()).c_str());
#else
        setenv("TMPDIR", folder.c_str(), 1);
#endif
        return true;
    }();
    (void)done;
}

PnmhostRun runCommand(const std::string& command)
{
    useOwnTemporaryFolder();
    PnmhostRun run{"", -1, ""};
    FILE* pipe = openPipe(command);
    if (pipe == nullptr) return run;
    char buffer[512];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        for (std::size_t i = 0; i < count; ++i) {
            // Text mode on Windows should drop these already; a pipe in binary mode would not.
            if (buffer[i] != '\r') run.output += buffer[i];
        }
    }
    run.status = exitStatus(closePipe(pipe));
    return run;
}

std::string commandLine(const std::string& arguments)
{
    std::string command = programCommand;
    if (!arguments.empty()) command += " " + arguments;
    return command;
}

}  // namespace

std::string withoutCarriageReturns(const std::string& text)
{
    std::string lines;
    for (const char c : text) {
        if (c != '\r') lines += c;
    }
    return lines;
}

std::string pnmhostCommand(const std::string& arguments)
{
    return commandLine(arguments);
}

PnmhostRun runPnmhost(const std::string& arguments)
{
    return runPnmhostAfter("", arguments);
}

PnmhostRun runPnmhostAfter(const std::string& shellText, const std::string& arguments)
{
    std::remove(errorsFile);
    const std::string before = shellText.empty() ? "" : shellText + " ";
    PnmhostRun run = runCommand(before + commandLine(arguments) + " 2>" + errorsFile);
    run.errors = withoutCarriageReturns(readFixture(errorsFile));
    std::remove(errorsFile);
    return run;
}

// Both shells, sh and the Windows command interpreter, read "2>&1" alike.
PnmhostRun runPnmhostWithErrors(const std::string& arguments)
{
    return runCommand(commandLine(arguments) + " 2>&1");
}

int runPnmhostRedirected(const std::string& arguments, const std::string& redirections)
{
    useOwnTemporaryFolder();
    const std::string command = commandLine(arguments) + " " + redirections;
#if defined(_WIN32)
    return _wsystem(wideFromUtf8(command).c_str());
#else
    return exitStatus(std::system(command.c_str()));
#endif
}

std::string readFixture(const std::string& name)
{
    std::ifstream in(std::filesystem::u8path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFixture(const std::string& name, const std::string& bytes)
{
    std::ofstream out(std::filesystem::u8path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#if !defined(_WIN32)

bool writeIntoFifo(const char* fifo, const std::string& bytes)
{
    int file = -1;
    for (int wait = 0; wait < 200 && file < 0; ++wait) {
        // Without a reader the open fails at once (ENXIO) instead of waiting for one.
        file = open(fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (file < 0) {
        // A reader still on its way must not wait for a writer for ever.
        close(open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC));
        return false;
    }
    const bool written = write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(file);
    return written;
}

#endif
