// Small helpers for tests of the kernel's default streams.
#pragma once

#include <cstdint>

#include "abi/stream_open.h"

#include "toolkit/kernel/buffered_stream.h"
#include "toolkit/kernel/imgkernel.h"

// The size of the kernel's stream buffer: reads and writes around it are where buffering faults
// show. The tests hold for any buffer size; the kernel's own makes them sharp.
constexpr std::int32_t kernelBufferSize = imgkernel::streamBufferSize;

inline std::int32_t positionOf(std::int32_t handle)
{
    return kernelSeek(handle, 0, 1, 0);
}
