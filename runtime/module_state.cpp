/*
 * Defines the state the runtime shares; contextKey starts as noneKey, not as zero.
 */
#include "runtime/module_state.h"

std::atomic<SlotKey> contextKey{noneKey};
std::int32_t liveContextCount = 0;
SpinLock contextLock = {0};
RuntimeContext fallbackContext = {};
ThreadSlot* registryHead = nullptr;
SpinLock registryLock = {0};
std::int32_t attachCount = 0;
