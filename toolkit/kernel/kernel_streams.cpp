#include "runtime/kernel.h"

std::int32_t kernelOpen(const char*, std::int32_t, std::int32_t, std::uintptr_t) { return -1; }
std::int32_t kernelRead(std::int32_t, void*, std::int32_t, std::uintptr_t) { return 0; }
std::int32_t kernelWrite(std::int32_t, const void*, std::int32_t, std::uintptr_t) { return 0; }
std::int32_t kernelSeek(std::int32_t, std::int32_t, std::int32_t, std::uintptr_t) { return -1; }
std::int32_t kernelClose(std::int32_t, std::uintptr_t) { return -1; }
