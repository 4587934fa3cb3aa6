// The calling thread's RuntimeContext: its lazy creation, the import of the host's settings at
// the start of every entry, and its release when the registry lets go of it.
#include "runtime/context.h"

#include <atomic>

#include "platform/platform.h"
#include "runtime/context_lock.h"
#include "runtime/hot_key_class.h"
#include "runtime/hot_key_window.h"
#include "abi/kernel.h"
#include "runtime/module_state.h"

namespace {

// The thread's cache: its context, and the count of releases when the context was found.
constexpr int cachedContextSlot = 0;
constexpr int cachedGenerationSlot = 1;

// Counts the releases of contexts; a thread's cached context is good while the count stays.
std::atomic<std::uintptr_t> contextGeneration{0};

RuntimeContext* ownContextOrNull()
{
    const SlotKey key = contextKey.load(std::memory_order_relaxed);
    if (key == noneKey) return nullptr;
    return reinterpret_cast<RuntimeContext*>(slotGetValue(key));
}

// The registry's answer, created on demand, kept in the thread's cache with the count of releases
// it was found at. Apart from the cached look-up, so that the look-up stays short.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
RuntimeContext* findAndCacheThreadContext(std::uintptr_t generation)
{
    RuntimeContext* own = ownContextOrNull();
    if (own == nullptr && createThreadContext() == 1) own = ownContextOrNull();
    if (own == nullptr) return &fallbackContext;
    PlatformThreadCache cache{};
    cache.values[cachedContextSlot] = reinterpret_cast<std::uintptr_t>(own);
    cache.values[cachedGenerationSlot] = generation;
    platformThreadCacheSet(cache);
    return own;
}

}  // namespace

RuntimeContext* findThreadContext()
{
    // Every stream call asks: the thread keeps what the registry answered, for as long as no
    // context anywhere was released since.
    const std::uintptr_t generation = contextGeneration.load(std::memory_order_acquire);
    const PlatformThreadCache cache = platformThreadCacheGet();
    if (cache.values[cachedContextSlot] != 0 && cache.values[cachedGenerationSlot] == generation) {
        return reinterpret_cast<RuntimeContext*>(cache.values[cachedContextSlot]);
    }
    return findAndCacheThreadContext(generation);
}

namespace {

// A creation that failed after the key existed: with no live context the key holds no value,
// and any thread's detach could release it under contextKey's feet, so it goes now.
void dropEmptyContextKey()
{
    if (liveContextCount != 0) return;
    slotDestroy(contextKey.load(std::memory_order_relaxed));
    contextKey.store(noneKey, std::memory_order_relaxed);
}

}  // namespace

std::int32_t createThreadContext() noexcept
{
    takeContextLock();
    if (liveContextCount == 0) {
        kernelStartup();
        registerHotKeyClass(hotKeyWindowProc);
    }
    if (contextKey.load(std::memory_order_relaxed) == noneKey) {
        contextKey.store(slotCreate(destroyThreadContext), std::memory_order_relaxed);
        if (contextKey.load(std::memory_order_relaxed) == noneKey) {
            releaseContextLock();
            return 0;
        }
    }
    auto* record = static_cast<RuntimeContext*>(kernelAllocZeroed(sizeof(RuntimeContext), 1));
    if (record == nullptr) {
        dropEmptyContextKey();
        releaseContextLock();
        return 0;
    }
    if (slotSetValue(contextKey.load(std::memory_order_relaxed),
                     reinterpret_cast<std::uintptr_t>(record)) == 0) {
        kernelFree(record);
        dropEmptyContextKey();
        releaseContextLock();
        return 0;
    }
    initContextDefaults(record);
    record->kernelState = kernelGetState();
    ++liveContextCount;
    releaseContextLock();
    return 1;
}

void initContextDefaults(RuntimeContext* record)
{
    record->streams.openFunction = kernelOpen;
    record->streams.readFunction = kernelRead;
    record->streams.writeFunction = kernelWrite;
    record->streams.seekFunction = kernelSeek;
    record->streams.closeFunction = kernelClose;
    // The toolkit's defaults for a thread's context. Their meaning belongs to the host: the module
    // reads none of them, an import replaces setting1 to setting4 with the host's, and setting5 to
    // setting9 keep these values for the context's life.
    record->setting1 = 7;
    record->setting2 = 150;
    record->setting3 = 150;
    record->setting4 = 1;
    record->setting5 = 0x7FFFFFFF;
    record->setting6 = 0;
    record->setting7 = 0;
    record->setting8 = -100;
    record->setting9 = 1;
    GetTempPathA(tempPathSize, record->tempPath);
}

std::int32_t importHostSettings(const RuntimeContext* hostContext) noexcept
{
    if (hostContext == nullptr) return 1;
    takeContextLock();
    RuntimeContext* own = ownContextOrNull();
    if (own == hostContext) {
        releaseContextLock();
        return 1;
    }
    if (own == nullptr) {
        releaseContextLock();
        if (createThreadContext() == 0) return 0;
        takeContextLock();
        own = ownContextOrNull();
        if (own == nullptr) {
            releaseContextLock();
            return 0;
        }
    }
    own->streams = hostContext->streams;
    own->setting1 = hostContext->setting1;
    own->setting2 = hostContext->setting2;
    own->setting3 = hostContext->setting3;
    own->setting4 = hostContext->setting4;
    kernelSetState(hostContext->kernelState);
    releaseContextLock();
    return 1;
}

void destroyThreadContext(std::uintptr_t record) noexcept
{
    takeContextLock();
    // Before the record goes: no thread may find it in its cache afterwards.
    contextGeneration.fetch_add(1, std::memory_order_acq_rel);
    kernelFree(reinterpret_cast<void*>(record));
    --liveContextCount;
    if (liveContextCount == 0) {
        contextKey.store(noneKey, std::memory_order_relaxed);
        unregisterHotKeyClass();
    }
    releaseContextLock();
}

LRESULT CALLBACK hotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    findThreadContext();
    if (message == WM_CREATE || message == WM_HOTKEY) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}
