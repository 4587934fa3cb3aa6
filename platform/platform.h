// The Windows calls the module makes. On Windows they are the system's own; on Linux a small
// implementation of the same calls stands in for them (platform_posix.cpp).
#pragma once

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#else

#include <cstdint>

#define WINAPI
#define CALLBACK

using BOOL = int;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using ATOM = std::uint16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPVOID = void*;
using HWND = struct WindowHandle*;
using HINSTANCE = struct InstanceHandle*;
using HMODULE = HINSTANCE;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_HOTKEY = 0x0312;

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

LONG InterlockedIncrement(LONG volatile* addend);
LONG InterlockedDecrement(LONG volatile* addend);
DWORD GetCurrentThreadId();
// Copies the temporary-files directory ($TMPDIR, else /tmp/), always ending in '/', into buffer.
// Answers the length without the terminating NUL, or the size needed when the buffer is too small
// (then nothing is copied).
DWORD GetTempPathA(DWORD bufferLength, char* buffer);
// The process's main module for a null name; other names are not known here and give null.
HMODULE GetModuleHandleA(const char* moduleName);
// A class table keyed by name and instance, as the system's: a second registration of the same
// pair fails, and GetClassInfoA tells whether a pair is registered. Its room is fixed (see
// platform_testing.h): once it is full, a registration fails as on a system whose table is.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(const char* className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, const char* className, WNDCLASSA* windowClass);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif

#include <cstdint>

// Two values of the calling thread's own for the module, 0 until set: a cache, so every value
// must be one that can be thrown away. Both are read and written together: every stream call
// looks at them, and each look into the system's per-thread storage has its price.
// platformThreadCacheGet answers zeros when the system has no room for them.
constexpr int platformThreadCacheSlots = 2;
struct PlatformThreadCache {
    std::uintptr_t values[platformThreadCacheSlots];
};
#if defined(_WIN32)
PlatformThreadCache platformThreadCacheGet();
#else
// Read in place, with no call: the storage holds nothing that needs constructing.
extern __thread PlatformThreadCache platformThreadCacheStorage __attribute__((visibility("hidden")));
inline PlatformThreadCache platformThreadCacheGet()
{
    return platformThreadCacheStorage;
}
#endif
void platformThreadCacheSet(const PlatformThreadCache& cache);
// Gives the system back what the cache holds; called when the module is unloaded.
void platformReleaseThreadCache();
