// Files for the kernel's stream tests: a private temporary folder and whole-file helpers that go
// through the C++ library, never through the kernel under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A fresh folder in the working folder's kernel_test_files, removed with everything in it.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const;

    std::filesystem::path path;
};

// Bytes that do not repeat with any period near a power of two, so an offset error shows.
Bytes patternBytes(std::size_t count, std::uint32_t seed = 0);
Bytes bytesOf(const std::string& text);

void writeWholeFile(const std::string& name, const Bytes& content);
// The file's bytes; empty for a missing file (check fileExists for the difference).
Bytes readWholeFile(const std::string& name);
bool fileExists(const std::string& name);
