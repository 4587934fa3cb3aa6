// The module notifications on Linux, delivered to DllMain as Windows delivers them. The library's
// constructor and destructor stand for the loader's attach and detach; a thread-specific key with
// a destructor stands for the thread's end.
#include "runtime/thread_detach.h"

#include <pthread.h>

#include "platform/platform.h"
#include "runtime/dll_main.h"

extern "C" int __cxa_atexit(void (*handler)(void*), void* argument, void* library);
// The compiler's own handle of this library, as its static destructors use it.
extern void* __dso_handle;

namespace {

pthread_key_t threadEndKey;
bool threadEndKeyMade = false;
// Set by an exit handler. At exit the handlers run before the libraries' destructors; at an
// unload this library's destructor runs first and its handlers only after it.
bool processExiting = false;

void noteProcessExit(void*)
{
    processExiting = true;
}

void deliverThreadDetach(void*)
{
    DllMain(GetModuleHandleA(nullptr), DLL_THREAD_DETACH, nullptr);
}

__attribute__((constructor)) void deliverProcessAttach()
{
    threadEndKeyMade = pthread_key_create(&threadEndKey, deliverThreadDetach) == 0;
    // Registered for this library, so that an unload takes the handler away with the code; a
    // plain atexit handler may outlive the library (sanitizer runtimes keep their own list).
    __cxa_atexit(noteProcessExit, nullptr, &__dso_handle);
    DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void deliverProcessDetach()
{
    const bool exiting = processExiting;
    DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_DETACH, exiting ? &processExiting : nullptr);
    // After an unload no thread's end may call into this library's code any more. At exit the
    // library stays mapped, and threads still running may end normally.
    if (!exiting && threadEndKeyMade) {
        pthread_key_delete(threadEndKey);
        threadEndKeyMade = false;
    }
}

}  // namespace

bool requestThreadDetach() noexcept
{
    // Without the key (the process had no key left at load) no thread's end is ever delivered;
    // the module then works as before, its contexts kept until the unload.
    if (!threadEndKeyMade) return true;
    if (pthread_getspecific(threadEndKey) != nullptr) return true;
    return pthread_setspecific(threadEndKey, GetModuleHandleA(nullptr)) == 0;
}
