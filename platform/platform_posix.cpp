// The Linux side of the platform layer: the few Windows calls the module makes, built on POSIX.
// It stands in for the system, and like the system's own calls it throws nothing: the module
// calls it inside its entries, during a context's creation with the context lock held, where an
// exception would cross into the host and leave the lock taken. So it keeps fixed tables and a
// POSIX mutex, and allocates nothing.
#include "platform/platform.h"
#include "platform/platform_testing.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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
    const char* directory = (fromEnvironment != nullptr && fromEnvironment[0] != '\0') ? fromEnvironment : "/tmp/";
    const std::size_t directoryLength = std::strlen(directory);
    const bool addSeparator = directory[directoryLength - 1] != '/';
    const std::size_t pathLength = directoryLength + (addSeparator ? 1 : 0);
    if (buffer == nullptr || pathLength + 1 > bufferLength) return static_cast<DWORD>(pathLength + 1);
    std::memcpy(buffer, directory, directoryLength);
    if (addSeparator) buffer[directoryLength] = '/';
    buffer[pathLength] = '\0';
    return static_cast<DWORD>(pathLength);
}

// Stands for the executable's own module: only its address is used, as a handle.
struct InstanceHandle {
    char unused;
};

namespace {

InstanceHandle mainModule;

struct RegisteredClass {
    bool used;
    char name[platformClassNameLimit + 1];
    WNDCLASSA windowClass;
};

// Guards the class table and nextAtom. Every function below takes it once and releases it on
// each of its ways out.
pthread_mutex_t classTableLock = PTHREAD_MUTEX_INITIALIZER;
RegisteredClass classTable[platformClassTableSize];
ATOM nextAtom = 0xC000;

RegisteredClass* findClass(const char* className, HINSTANCE instance)
{
    for (RegisteredClass& entry : classTable) {
        if (entry.used && entry.windowClass.hInstance == instance && std::strcmp(entry.name, className) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

RegisteredClass* freeClassEntry()
{
    for (RegisteredClass& entry : classTable) {
        if (!entry.used) return &entry;
    }
    return nullptr;
}

}  // namespace

HMODULE GetModuleHandleA(const char* moduleName)
{
    return moduleName == nullptr ? &mainModule : nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr) return 0;
    const std::size_t nameLength = std::strlen(windowClass->lpszClassName);
    if (nameLength > platformClassNameLimit) return 0;
    pthread_mutex_lock(&classTableLock);
    RegisteredClass* entry = findClass(windowClass->lpszClassName, windowClass->hInstance) != nullptr
                                 ? nullptr
                                 : freeClassEntry();
    if (entry == nullptr) {
        pthread_mutex_unlock(&classTableLock);
        return 0;
    }
    entry->used = true;
    std::memcpy(entry->name, windowClass->lpszClassName, nameLength + 1);
    entry->windowClass = *windowClass;
    entry->windowClass.lpszClassName = nullptr;  // the caller's string need not outlive the call
    const ATOM atom = nextAtom++;
    pthread_mutex_unlock(&classTableLock);
    return atom;
}

BOOL UnregisterClassA(const char* className, HINSTANCE instance)
{
    if (className == nullptr) return 0;
    pthread_mutex_lock(&classTableLock);
    RegisteredClass* entry = findClass(className, instance);
    if (entry != nullptr) *entry = RegisteredClass{};
    pthread_mutex_unlock(&classTableLock);
    return entry != nullptr ? 1 : 0;
}

BOOL GetClassInfoA(HINSTANCE instance, const char* className, WNDCLASSA* windowClass)
{
    if (className == nullptr) return 0;
    pthread_mutex_lock(&classTableLock);
    const RegisteredClass* entry = findClass(className, instance);
    if (entry != nullptr && windowClass != nullptr) {
        *windowClass = entry->windowClass;
        windowClass->lpszClassName = className;
    }
    pthread_mutex_unlock(&classTableLock);
    return entry != nullptr ? 1 : 0;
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
