#include "tools/pnmhost/files/private_folder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "tools/pnmhost/files/interrupt_cleanup.h"
#include "tools/pnmhost/system/system_files.h"

namespace {

constexpr int attempts = 100;

// Random enough that another user cannot foresee it; a counter keeps the threads of one run
// apart even when the system's random source repeats itself.
std::string randomSuffix()
{
    static std::atomic<std::uint32_t> counter{0};
    static thread_local std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(),
                           static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           static_cast<unsigned>(getpid())};
        return std::mt19937(seed);
    }();
    const std::uint32_t value = generator() ^ (counter++ * 0x9E3779B9u);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// "PARENT/.pnmhost-XXXXXXXX" for the first fresh name that `claim` can take: it fails when the
// name is taken (EEXIST) and never through a link. Empty, with the reason, when none was had.
template <typename Claim>
std::string claimFreshName(const std::string& parent, std::string* reason, Claim claim)
{
    for (int i = 0; i < attempts; ++i) {
        const std::string name = parent + "/.pnmhost-" + randomSuffix();
        if (claim(name)) return name;
        if (errno != EEXIST) break;
    }
    *reason = systemReason();
    return "";
}

// Makes the name through `make` so that an interruption finds it either not made or remembered.
template <typename Make>
bool makeRemembered(const std::string& name, bool folder, Make make)
{
    NameStep step;
    beginNameStep(&step);
    bool made = rememberName(name, folder);
    if (made) {
        made = make();
        const int error = errno;
        if (!made) forgetName(name);
        errno = error;
    }
    endNameStep(&step);
    return made;
}

void removeRemembered(const std::string& name, bool folder)
{
    NameStep step;
    beginNameStep(&step);
    if (folder) {
        removeFolder(name);
    } else {
        removeFile(name);
    }
    forgetName(name);
    endNameStep(&step);
}

}  // namespace

std::string makePrivateFolder(const std::string& parent, std::string* reason)
{
    return claimFreshName(parent, reason, [](const std::string& folder) {
        return makeRemembered(folder, true, [&folder] { return makeFolder(folder) == 0; });
    });
}

std::string namePrivately(int file, const std::string& parent, std::string* reason)
{
    return claimFreshName(parent, reason, [file](const std::string& name) {
        return makeRemembered(name, false, [file, &name] { return nameUnnamed(file, name); });
    });
}

int createPrivateFile(const std::string& path)
{
    int file = -1;
    makeRemembered(path, false, [&path, &file] {
        file = createExclusive(path);
        return file >= 0;
    });
    return file;
}

int createPrivateFileIn(const std::string& parent, std::string* path, std::string* reason)
{
    int file = -1;
    *path = claimFreshName(parent, reason, [&file](const std::string& name) {
        file = createPrivateFile(name);
        return file >= 0;
    });
    return file;
}

bool rememberPrivateFile(const std::string& path)
{
    return makeRemembered(path, false, [] { return true; });
}

bool renamePrivateOver(const std::string& from, const std::string& to)
{
    NameStep step;
    beginNameStep(&step);
    const bool renamed = renameOver(from, to);
    const int error = errno;
    if (renamed) forgetName(from);
    endNameStep(&step);
    errno = error;
    return renamed;
}

void removePrivateFile(const std::string& path)
{
    removeRemembered(path, false);
}

void removePrivateFolder(const std::string& folder)
{
    if (!folder.empty()) removeRemembered(folder, true);
}
