// Storage that refuses writes, made by full_storage.sh before each test program that needs it, in
// full_storage beside the program's folder (pnm_full_storage in tests/CMakeLists.txt), which a
// relative path reaches under wine as well. Where it could not be made, the tests skip with
// missingStorage's message.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A private full device: every write to it fails with "no space left".
inline const std::string fullDevice = "../full_storage/full";
// A 64 KiB tmpfs.
inline const std::string smallFileSystem = "../full_storage/small";

// Opened rather than looked up: under wine the file system's view of a device node does not
// find it, while an open does.
inline bool haveFullDevice()
{
    std::ifstream probe(fullDevice, std::ios::binary);
    return probe.is_open();
}

inline bool haveSmallFileSystem()
{
    std::error_code ignored;
    return std::filesystem::exists(smallFileSystem + "/mounted", ignored);
}

inline std::string missingStorage(const std::string& what)
{
    return "no " + what + ": full_storage.sh makes it as root, before the tests that need it";
}
