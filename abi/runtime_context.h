// The host's per-thread record, RuntimeContext, as the module lays out its own: its stream table,
// nine settings, the temporary-files directory, a hot-key slot and the imaging kernel's per-thread
// state value. The host hands its own to every entry; each thread that calls into the module also
// has one of the module's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/stream_open.h"

// An open takes the flags and mode that abi/stream_open.h names and answers a handle, or -1.
using StreamOpenFunction = std::int32_t (*)(const char* name, std::int32_t flags, std::int32_t mode,
                                            std::uintptr_t user);
using StreamReadFunction = std::int32_t (*)(std::int32_t handle, void* buffer, std::int32_t count,
                                            std::uintptr_t user);
using StreamWriteFunction = std::int32_t (*)(std::int32_t handle, const void* buffer,
                                             std::int32_t count, std::uintptr_t user);
using StreamSeekFunction = std::int32_t (*)(std::int32_t handle, std::int32_t offset,
                                            std::int32_t origin, std::uintptr_t user);
using StreamCloseFunction = std::int32_t (*)(std::int32_t handle, std::uintptr_t user);
using HotKeyCallback = void (*)(std::int32_t virtualKey, std::int32_t modifiers,
                                std::uintptr_t user);

struct StreamTable {
    StreamOpenFunction openFunction;
    StreamReadFunction readFunction;
    StreamWriteFunction writeFunction;
    StreamSeekFunction seekFunction;
    StreamCloseFunction closeFunction;
    std::uintptr_t openUserValue;
    std::uintptr_t readUserValue;
    std::uintptr_t writeUserValue;
    std::uintptr_t seekUserValue;
    std::uintptr_t closeUserValue;
};

constexpr std::size_t tempPathSize = 260;

struct RuntimeContext {
    std::uint8_t reserved0[4];
    StreamTable streams;             // 0x004
    std::int32_t setting1;           // 0x02C
    std::int32_t setting2;
    std::int32_t setting3;
    std::int32_t setting4;           // 0x038
    std::int32_t setting5;
    std::int32_t setting6;
    std::int32_t setting7;
    std::int32_t setting8;
    std::int32_t setting9;           // 0x04C
    char tempPath[tempPathSize];     // 0x050
    std::uint8_t reserved1[16];      // 0x154
    std::uintptr_t hotKeyWindow;     // 0x164
    std::int32_t hotKeyVirtualKey;
    std::int32_t hotKeyModifiers;
    HotKeyCallback hotKeyCallback;
    std::uintptr_t hotKeyUserValue;  // 0x174
    std::uint8_t reserved2[12];      // 0x178
    std::uintptr_t kernelState;      // 0x184
    // The host's record is 392 bytes on 32-bit; with 8-byte references the record grows.
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(RuntimeContext, streams) == 0x004, "RuntimeContext layout");
static_assert(offsetof(RuntimeContext, streams.openUserValue) == 0x018, "RuntimeContext layout");
static_assert(offsetof(RuntimeContext, setting1) == 0x02C, "RuntimeContext layout");
static_assert(offsetof(RuntimeContext, setting4) == 0x038, "RuntimeContext layout");
static_assert(offsetof(RuntimeContext, setting5) == 0x03C, "RuntimeContext layout");
static_assert(offsetof(RuntimeContext, setting9) == 0x04C, "RuntimeContext layout");
static_assert(offsetof(RuntimeContext, tempPath) == 0x050, "RuntimeContext layout");
static_assert(offsetof(RuntimeContext, hotKeyWindow) == 0x164, "RuntimeContext layout");
static_assert(offsetof(RuntimeContext, hotKeyUserValue) == 0x174, "RuntimeContext layout");
static_assert(offsetof(RuntimeContext, kernelState) == 0x184, "RuntimeContext layout");
static_assert(sizeof(RuntimeContext) == 392, "RuntimeContext is 392 bytes");
#endif
