// The Linux side of the platform layer: the few Windows calls the module makes, built on POSIX.
// It stands in for the system, so it may use the standard library freely.
#include "platform/platform.h"
#include "platform/platform_testing.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

LONG InterlockedIncrement(LONG volatile* addend)
{
    return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* addend)
{
    return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}

DWORD GetCurrentThreadId()
{
    // Asked for on every stream call: the system call is made once per thread.
    static thread_local DWORD threadId = static_cast<DWORD>(syscall(SYS_gettid));
    return threadId;
}

DWORD GetTempPathA(DWORD bufferLength, char* buffer)
{
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string path = (fromEnvironment != nullptr && fromEnvironment[0] != '\0') ? fromEnvironment
                                                                                  : "/tmp/";
    if (path.back() != '/') path += '/';
    if (buffer == nullptr || path.size() + 1 > bufferLength) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// Stands for the executable's own module: only its address is used, as a handle.
struct InstanceHandle {
    char unused;
};

namespace {

InstanceHandle mainModule;

struct RegisteredClass {
    std::string name;
    WNDCLASSA windowClass;
};

std::mutex classTableLock;
std::vector<RegisteredClass>& classTable()
{
    static std::vector<RegisteredClass> table;
    return table;
}

RegisteredClass* findClass(const char* className, HINSTANCE instance)
{
    for (RegisteredClass& entry : classTable()) {
        if (entry.windowClass.hInstance == instance && entry.name == className) return &entry;
    }
    return nullptr;
}

ATOM nextAtom = 0xC000;

}  // namespace

HMODULE GetModuleHandleA(const char* moduleName)
{
    return moduleName == nullptr ? &mainModule : nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr) return 0;
    std::lock_guard<std::mutex> hold(classTableLock);
    if (findClass(windowClass->lpszClassName, windowClass->hInstance) != nullptr) return 0;
    RegisteredClass entry{windowClass->lpszClassName, *windowClass};
    entry.windowClass.lpszClassName = nullptr;  // the caller's string need not outlive the call
    classTable().push_back(entry);
    return nextAtom++;
}

BOOL UnregisterClassA(const char* className, HINSTANCE instance)
{
    if (className == nullptr) return 0;
    std::lock_guard<std::mutex> hold(classTableLock);
    std::vector<RegisteredClass>& table = classTable();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->windowClass.hInstance == instance && it->name == className) {
            table.erase(it);
            return 1;
        }
    }
    return 0;
}

BOOL GetClassInfoA(HINSTANCE instance, const char* className, WNDCLASSA* windowClass)
{
    if (className == nullptr) return 0;
    std::lock_guard<std::mutex> hold(classTableLock);
    const RegisteredClass* entry = findClass(className, instance);
    if (entry == nullptr) return 0;
    if (windowClass != nullptr) {
        *windowClass = entry->windowClass;
        windowClass->lpszClassName = className;
    }
    return 1;
}

namespace {
thread_local DefaultWindowCall lastDefaultWindowCall;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No window exists here, so there is nothing to do by default; the call is kept so that a
    // window procedure's hand-over can be checked.
    lastDefaultWindowCall = DefaultWindowCall{1, window, message, wParam, lParam};
    return 0;
}

DefaultWindowCall takeLastDefaultWindowCall()
{
    DefaultWindowCall call = lastDefaultWindowCall;
    lastDefaultWindowCall = DefaultWindowCall{};
    return call;
}

__thread PlatformThreadCache platformThreadCacheStorage;

void platformThreadCacheSet(const PlatformThreadCache& cache)
{
    platformThreadCacheStorage = cache;
}

void platformReleaseThreadCache() {}
