// The module-wide state: one set per loaded module, all of it zero or none at load.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/context.h"
#include "runtime/slot_registry.h"
#include "runtime/spin_lock.h"

struct ThreadSlot;

// The key under which each thread's context is stored; noneKey at load, until the first context
// is created, and again after the last one is released. Changed only under contextLock; read
// without it by findThreadContext, hence atomic.
extern std::atomic<SlotKey> contextKey;
// Contexts created and not yet released. Guarded by contextLock.
extern std::int32_t liveContextCount;
// Guards contextKey, liveContextCount and the creation, import and release of contexts.
extern SpinLock contextLock;
// All zero: what a thread works on when it has no context and none can be created.
extern RuntimeContext fallbackContext;
// The first key of the registry, null when it is empty. Guarded by registryLock.
extern ThreadSlot* registryHead;
// Guards registryHead and every link and value of the registry's records.
extern SpinLock registryLock;
// Process attach notifications not yet matched by a process detach. The system delivers the
// notifications one at a time, so it needs no lock.
extern std::int32_t attachCount;
