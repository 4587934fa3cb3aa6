#include "tools/pnmhost/private_folder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "tools/pnmhost/system_files.h"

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

}  // namespace

std::string systemReason()
{
    return std::strerror(errno);
}

std::string makePrivateFolder(const std::string& parent, std::string* reason)
{
    for (int i = 0; i < attempts; ++i) {
        // A new folder is never made through a link, and fails when the name is taken.
        const std::string folder = parent + "/.pnmhost-" + randomSuffix();
        if (makeFolder(folder) == 0) return folder;
        if (errno != EEXIST) break;
    }
    *reason = systemReason();
    return "";
}

void removePrivateFolder(const std::string& folder)
{
    if (!folder.empty()) removeFolder(folder);
}
