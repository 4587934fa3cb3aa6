// The module's own registry of per-thread values: a list of keys, each with one entry per thread
// that stored a value under it, found by the thread's identifier. The module keeps its threads'
// contexts here rather than in the system's thread-local storage. Every operation holds the
// registry's lock across its kernel calls, so none of them lets an exception out: one that
// reached them would end the process where it was thrown rather than leave the lock taken.
#pragma once

#include <cstdint>

using SlotKey = std::uintptr_t;
using SlotDestructor = void (*)(std::uintptr_t value);

// All bits set: no key. slotCreate answers it on failure and it is never found in the registry.
constexpr SlotKey noneKey = ~static_cast<SlotKey>(0);

// The new key (its destructor is called for each value the registry releases), or noneKey.
SlotKey slotCreate(SlotDestructor destructor) noexcept;
// 1 when the value was stored as the calling thread's under the key, replacing any earlier one
// without calling the destructor; 0 when the key is not in the registry or memory is exhausted.
std::int32_t slotSetValue(SlotKey key, std::uintptr_t value) noexcept;
// The calling thread's value under the key, or 0 (a stored 0 cannot be told from none).
std::uintptr_t slotGetValue(SlotKey key) noexcept;

// Releases the key with every value stored under it, each through the key's destructor. 1, or 0
// when the key is not in the registry.
std::int32_t slotDestroy(SlotKey key) noexcept;
// Thread detach (all false): releases the calling thread's values under every key, and every key
// left without values. Process detach (all true): releases every value and every key, newest first.
// The destructors run inside, with the registry's lock held: a destructor must not take a lock
// that is ever held while a registry operation waits for the registry's lock, unless its own
// thread already holds it.
void slotDetach(bool all) noexcept;
