// Every thread that calls into the module has its own RuntimeContext, laid out as the host's own
// per-thread record: its stream table, nine settings, the temporary-files directory, a hot-key
// slot and the imaging kernel's per-thread state value. All file access of the module goes
// through the stream shims below, which call the calling thread's table.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Stream shims: the calling thread's table function, with its user value appended last. A table
// that holds no function (the fallback context) fails without calling anything: -1 from open,
// seek and close, 0 from read and write.
std::int32_t streamOpen(const char* name, std::int32_t flags, std::int32_t mode);
std::int32_t streamRead(std::int32_t handle, void* buffer, std::int32_t count);
std::int32_t streamWrite(std::int32_t handle, const void* buffer, std::int32_t count);
std::int32_t streamSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin);
std::int32_t streamClose(std::int32_t handle);

// The calling thread's context, created on demand, or the module's all-zero fallback context when
// none can be created.
RuntimeContext* findThreadContext();
// 1 when a context was created and stored for the calling thread, 0 otherwise.
std::int32_t createThreadContext();
void initContextDefaults(RuntimeContext* record);
// The first call of every exported entry. Copies the host's stream table and setting1 to
// setting4 into the calling thread's context and hands the host's kernel state to the kernel.
// Answers whether the host's settings are in force on the calling thread afterwards: 1 for a
// null hostContext (nothing to put in force), for a completed import and when the thread's own
// context is the host's; 0 when no context could be had for the thread, so that an entry can
// refuse to read the host's file through other stream functions than the host's.
std::int32_t importHostSettings(const RuntimeContext* hostContext);
// The destructor of contextKey: the registry calls it once for every context that it releases.
void destroyThreadContext(std::uintptr_t record);
