#include "toolkit/host/executable_directory.h"

#if defined(_WIN32)
#include <windows.h>

#include "toolkit/host/wide_names.h"
#else
#include <limits.h>
#include <unistd.h>
#endif

std::string executableDirectory()
{
    std::string path;
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A full buffer may hold a truncated path: better no directory than a wrong one.
    if (length == 0 || length >= MAX_PATH) return "";
    // UTF-8, as every name the host passes on.
    path = utf8FromWide(std::wstring(buffer, length));
    const std::string::size_type slash = path.find_last_of("\\/");
#else
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return "";
    path.assign(buffer, static_cast<std::size_t>(length));
    const std::string::size_type slash = path.rfind('/');
#endif
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}
