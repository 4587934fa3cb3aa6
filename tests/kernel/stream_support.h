// Small helpers for tests of the kernel's default streams.
#pragma once

#include <cstdint>

#include "toolkit/kernel/buffered_stream.h"
#include "toolkit/kernel/imgkernel.h"

// The size of the kernel's stream buffer: reads and writes around it are where buffering faults
// show. The tests hold for any buffer size; the kernel's own makes them sharp.
constexpr std::int32_t kernelBufferSize = imgkernel::streamBufferSize;

constexpr std::int32_t readOnly = 0x0;
constexpr std::int32_t writeOnly = 0x1;
constexpr std::int32_t readWrite = 0x2;
constexpr std::int32_t appendFlag = 0x8;
constexpr std::int32_t createFlag = 0x100;
constexpr std::int32_t truncateFlag = 0x200;
constexpr std::int32_t exclusiveFlag = 0x400;
constexpr std::int32_t binaryFlag = 0x8000;

constexpr std::int32_t readPermission = 0x100;
constexpr std::int32_t writePermission = 0x80;

// What every save does.
constexpr std::int32_t saveFlags = readWrite | createFlag;

inline std::int32_t positionOf(std::int32_t handle)
{
    return kernelSeek(handle, 0, 1, 0);
}
