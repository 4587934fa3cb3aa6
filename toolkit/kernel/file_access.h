// Unbuffered access to files through the operating system; the only part of the kernel that
// differs between platforms. A file is a small non-negative number, -1 a failure.
#pragma once

#include <cstdint>

#include "toolkit/kernel/open_request.h"

namespace imgkernel {

enum class SeekFrom { start, current, end };

// Always binary and never inherited by child processes. Directories are refused. Names are UTF-8;
// on Windows one that is no UTF-8 is read in the system's code page, as narrow names always were.
int fileOpen(const char* name, const OpenRequest& request);
// One system call (repeated only when interrupted): may deliver fewer bytes than asked; 0 at end.
std::int32_t fileRead(int file, void* buffer, std::int32_t count);
std::int32_t fileWrite(int file, const void* buffer, std::int32_t count);
// The new offset, or -1 with the offset unchanged.
std::int64_t fileSeek(int file, std::int64_t offset, SeekFrom from);
std::int64_t fileSize(int file);
bool fileClose(int file);

}  // namespace imgkernel
