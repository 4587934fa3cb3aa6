#include "tools/pnmhost/console_lines.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "tools/pnmhost/printable_text.h"
#include "tools/pnmhost/system_files.h"

namespace {

constexpr int outputFile = 1;
constexpr int errorsFile = 2;

// Under `lock`: one line out at a time, whichever thread prints it, and the first failure of
// each stream (0: none).
std::mutex lock;
int outputFailure = 0;
int errorsFailure = 0;

int& failureOf(Console stream)
{
    return stream == Console::output ? outputFailure : errorsFailure;
}

int fileOf(Console stream)
{
    return stream == Console::output ? outputFile : errorsFile;
}

// Under `lock`.
void writeChecked(Console stream, const std::string& text)
{
    if (!writeAll(fileOf(stream), text.data(), text.size()) && failureOf(stream) == 0) {
        failureOf(stream) = errno != 0 ? errno : EIO;
    }
}

}  // namespace

void printLine(Console stream, const std::string& line)
{
    const std::string text = printableText(line) + '\n';
    const std::lock_guard<std::mutex> held(lock);
    writeChecked(stream, text);
}

void printJsonLine(Console stream, const std::string& line)
{
    const std::lock_guard<std::mutex> held(lock);
    writeChecked(stream, line + '\n');
}

void printText(Console stream, const std::string& text)
{
    const std::lock_guard<std::mutex> held(lock);
    writeChecked(stream, text);
}

ExitStatus finishConsole(ExitStatus status)
{
    const std::lock_guard<std::mutex> held(lock);
    // A copy is closed, not the stream itself: whatever still writes at exit (a sanitizer's
    // report) finds it open.
    if (!closeCopy(outputFile) && outputFailure == 0) outputFailure = errno != 0 ? errno : EIO;
    if (outputFailure != 0) {
        writeChecked(Console::errors, std::string("pnmhost: write error: ") + std::strerror(outputFailure) + '\n');
    }
    if (!closeCopy(errorsFile) && errorsFailure == 0) errorsFailure = errno != 0 ? errno : EIO;
    if (outputFailure == 0 && errorsFailure == 0) return status;
    return status == ExitAllDone ? ExitRefused : status;
}
