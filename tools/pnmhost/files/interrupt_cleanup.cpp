#include "tools/pnmhost/files/interrupt_cleanup.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <windows.h>

#include "toolkit/host/wide_names.h"
#else
#include <time.h>
#include <unistd.h>
#endif

namespace {

// A batch of the most threads holds three names a thread at most (its private folder, the save in
// it, a save's private name beside OUT), and a run one more for a copy of standard input.
constexpr int mostNames = 1024;

struct RememberedName {
    char* path;  // a copy of its own, made outside the cleanup; null for a free slot
    bool folder;
};

// Changed only inside a name step, under the lock; read by the cleanup only once no step is under
// way, so it needs neither the lock nor anything that a signal handler may not call.
RememberedName names[mostNames];
std::mutex namesLock;

std::atomic<int> stepsUnderway{0};
std::atomic<bool> stopping{false};
std::atomic<bool> cleaned{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the cleanup reads these from a signal handler");

thread_local int stepDepth = 0;

// A step that does not end (a rename on a file system that hangs) does not keep pnmhost from
// ending: the cleanup waits this long at most.
constexpr int mostWaitMilliseconds = 10000;

// Whether the name is gone: removed, or never made. A name that is still there is tried again:
// a folder may have held a file that the module created after the files were removed (the file's
// name was remembered before), and Windows removes no file while it is open.
#if defined(_WIN32)

void waitAMillisecond() { Sleep(1); }

bool removeName(const RememberedName& name)
{
    const std::wstring wide = wideFromUtf8(name.path);
    if (name.folder ? RemoveDirectoryW(wide.c_str()) != 0 : DeleteFileW(wide.c_str()) != 0) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

#else

// nanosleep, unlink and rmdir are among the calls a signal handler may make.
void waitAMillisecond()
{
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
}

bool removeName(const RememberedName& name)
{
    if ((name.folder ? rmdir(name.path) : unlink(name.path)) == 0) return true;
    // Anything but a file that came meanwhile cannot change by trying again.
    return errno != ENOTEMPTY && errno != EEXIST;
}

#endif

// Once no step is under way; false when the wait ran out.
bool waitForSteps()
{
    for (int waited = 0; stepsUnderway.load() != 0; ++waited) {
        if (waited == mostWaitMilliseconds) return false;
        waitAMillisecond();
    }
    return true;
}

// Files first, so that their folders are empty when their turn comes. True when every name is
// gone.
bool removeRememberedNames()
{
    bool all = true;
    for (const bool folders : {false, true}) {
        for (const RememberedName& name : names) {
            if (name.path != nullptr && name.folder == folders && !removeName(name)) all = false;
        }
    }
    return all;
}

// What every interruption does before pnmhost ends: the first cleans up; any other, on another
// thread, waits for it.
void cleanUp()
{
    if (stopping.exchange(true)) {
        for (int waited = 0; !cleaned.load() && waited < mostWaitMilliseconds; ++waited) waitAMillisecond();
        return;
    }
    waitForSteps();
    // A file that the module is creating, or (Windows) still holds open, goes once the load or
    // save under way has created or closed it; its thread then stops at its next step.
    for (int waited = 0; !removeRememberedNames() && waited < mostWaitMilliseconds; ++waited) {
        waitAMillisecond();
    }
    cleaned.store(true);
}

#if defined(_WIN32)

// The system calls this on a thread of its own. pnmhost then ends as the system ends a console
// program on Ctrl-C or Ctrl-Break (STATUS_CONTROL_C_EXIT); on the other events the system's own
// handler ends it.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    cleanUp();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ExitProcess(STATUS_CONTROL_C_EXIT);
    return FALSE;
}

#else

const int cleanedUpSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onInterrupt(int signal)
{
    const int savedError = errno;
    cleanUp();
    // The signal is held while its handler runs: raised again with its default action, it ends
    // pnmhost as soon as the handler returns.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
    errno = savedError;
}

void blockCleanedUpSignals(sigset_t* before)
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : cleanedUpSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, before);
}

#endif

}  // namespace

void cleanUpWhenInterrupted()
{
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction cleanup {};
    cleanup.sa_handler = onInterrupt;
    sigemptyset(&cleanup.sa_mask);
    for (const int signal : cleanedUpSignals) sigaddset(&cleanup.sa_mask, signal);
    for (const int signal : cleanedUpSignals) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signal, &cleanup, nullptr);
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
#endif
}

void beginNameStep(NameStep* step)
{
#if !defined(_WIN32)
    // The cleanup never runs on this thread meanwhile: it waits on another one for the step.
    blockCleanedUpSignals(&step->heldSignals);
#else
    (void)step;
#endif
    ++stepsUnderway;
    // A step nested in one under way goes on: the cleanup is waiting for the outer one to end.
    if (stopping.load() && stepDepth == 0) {
        --stepsUnderway;
        // pnmhost is ending: nothing more is made, renamed or removed.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ++stepDepth;
}

void endNameStep(NameStep* step)
{
    --stepDepth;
    --stepsUnderway;
#if !defined(_WIN32)
    pthread_sigmask(SIG_SETMASK, &step->heldSignals, nullptr);
#else
    (void)step;
#endif
}

bool rememberName(const std::string& path, bool folder)
{
    const std::lock_guard<std::mutex> lock(namesLock);
    for (RememberedName& name : names) {
        if (name.path != nullptr) continue;
        name.path = static_cast<char*>(std::malloc(path.size() + 1));
        if (name.path == nullptr) break;
        std::memcpy(name.path, path.c_str(), path.size() + 1);
        name.folder = folder;
        return true;
    }
    errno = ENFILE;
    return false;
}

void forgetName(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(namesLock);
    for (RememberedName& name : names) {
        if (name.path == nullptr || path != name.path) continue;
        std::free(name.path);
        name.path = nullptr;
        return;
    }
}
