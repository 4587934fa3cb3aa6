// Every thread that calls into the module has its own RuntimeContext (abi/runtime_context.h). All
// file access of the module goes through the stream shims below, which call the calling thread's
// table.
#pragma once

#include <cstdint>

#include "abi/runtime_context.h"

// Stream shims: the calling thread's table function, with its user value appended last. A table
// that holds no function (the fallback context) fails without calling anything: -1 from open,
// seek and close, 0 from read and write.
std::int32_t streamOpen(const char* name, std::int32_t flags, std::int32_t mode);
std::int32_t streamRead(std::int32_t handle, void* buffer, std::int32_t count);
std::int32_t streamWrite(std::int32_t handle, const void* buffer, std::int32_t count);
std::int32_t streamSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin);
std::int32_t streamClose(std::int32_t handle);

// The operations below hold contextLock across kernel and registry calls; they let no exception
// out (a lock left taken by an unwinding thread would stop every other thread for ever).

// The calling thread's context, created on demand, or the module's all-zero fallback context when
// none can be created.
RuntimeContext* findThreadContext();
// 1 when a context was created and stored for the calling thread, 0 otherwise.
std::int32_t createThreadContext() noexcept;
void initContextDefaults(RuntimeContext* record);
// The first call of every exported entry. Copies the host's stream table and setting1 to
// setting4 into the calling thread's context and hands the host's kernel state to the kernel.
// Answers whether the host's settings are in force on the calling thread afterwards: 1 for a
// null hostContext (nothing to put in force), for a completed import and when the thread's own
// context is the host's; 0 when no context could be had for the thread, so that an entry can
// refuse to read the host's file through other stream functions than the host's.
std::int32_t importHostSettings(const RuntimeContext* hostContext) noexcept;
// The destructor of contextKey: the registry calls it once for every context that it releases.
void destroyThreadContext(std::uintptr_t record) noexcept;
