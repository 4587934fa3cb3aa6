// Holds wine's desktop open for a whole test run of the Windows build. The first program of a
// prefix that needs a desktop makes wine start one (explorer.exe /desktop), and that process
// takes the starter's standard error with it and keeps it open until the desktop closes: a
// pnmhost run whose errors go to a test's file would leave that file held, and the command
// interpreter's next "2>" to it would fail with "Sharing violation." Started first, by
// tests/support/wine_desktop.sh, this program is the desktop's starter, with streams on files of
// its own, and stays one of its users so that wine does not close it between test programs.
//
// Works in the current folder: it makes "ready" once the desktop is there, then waits while
// "running" exists, at most for its deadline, in case no one ever ends the run.
#include <windows.h>

#include <cstdio>

namespace {

constexpr DWORD pollMilliseconds = 100;
constexpr DWORD deadlineMilliseconds = 3 * 60 * 60 * 1000;

bool exists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int main()
{
    if (GetDesktopWindow() == nullptr) {
        std::fprintf(stderr, "desktop_keeper: no desktop window (error %lu)\n", GetLastError());
        return 1;
    }
    std::FILE* ready = std::fopen("ready", "w");
    if (ready == nullptr || std::fclose(ready) != 0) {
        std::perror("desktop_keeper: ready");
        return 1;
    }
    const ULONGLONG start = GetTickCount64();
    while (exists("running")) {
        if (GetTickCount64() - start > deadlineMilliseconds) {
            std::fprintf(stderr, "desktop_keeper: still running after %lu ms: no one ended the run\n",
                         static_cast<unsigned long>(deadlineMilliseconds));
            return 1;
        }
        Sleep(pollMilliseconds);
    }
    return 0;
}
