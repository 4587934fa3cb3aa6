// The module notifications, as Windows delivers them: DLL_PROCESS_ATTACH when the library is
// loaded, DLL_PROCESS_DETACH when it is unloaded (reserved null) or the process exits (reserved
// not null), and DLL_THREAD_DETACH when a thread ends. On Linux (linux_notifications.cpp) a
// thread's end is delivered only for a thread that asked for it, once per thread.
#pragma once

// Asks for the calling thread's end to be delivered. False when the system has no room to note
// the request (a thread-specific value that cannot be stored): a value stored for the thread
// would then never be released.
#if defined(_WIN32)
// Windows sends DLL_THREAD_DETACH to the module on every thread that ends.
inline bool requestThreadDetach() noexcept
{
    return true;
}
#else
bool requestThreadDetach() noexcept;
#endif
