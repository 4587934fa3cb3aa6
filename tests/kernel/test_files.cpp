/*
 * Gives the kernel tests their files: a folder of its own for each TempDir, removed with the
 * object, repeatable byte patterns, and whole-file reading and writing through the standard
 * library. Going round the kernel's streams lets a test compare their work with an independent
 * view.
 */
#include "tests/kernel/test_files.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#define currentProcessId _getpid
#else
#include <unistd.h>
#define currentProcessId getpid
#endif

namespace fs = std::filesystem;

TempDir::TempDir()
{
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // Under the test program's own folder, its working directory, never the system's own folders.
    const fs::path base = fs::current_path() / "kernel_test_files";
    fs::create_directories(base);
    for (;;) {
        const fs::path candidate =
            base / ("kernel_test_" + std::to_string(currentProcessId()) + "_" + std::to_string(stamp) +
                    "_" + std::to_string(serial.fetch_add(1)));
        // Returns false when the folder already exists, and the loop then tries the next serial
        // number; other errors throw.
        if (fs::create_directory(candidate)) {
            path = candidate;
            return;
        }
    }
}

TempDir::~TempDir()
{
    // With an error code, a folder that cannot be removed does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string TempDir::file(const std::string& name) const
{
    return (path / name).string();
}

Bytes patternBytes(std::size_t count, std::uint32_t seed)
{
    Bytes bytes(count);
    std::uint32_t state = 2463534242u ^ seed;
    for (auto& byte : bytes) {
        // Each step depends only on the state, so equal seeds repeat the same bytes.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

void writeWholeFile(const std::string& name, const Bytes& content)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

Bytes readWholeFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& name)
{
    std::error_code ignored;
    return fs::exists(name, ignored);
}
