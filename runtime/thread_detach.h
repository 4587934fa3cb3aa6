// The module notifications, as Windows delivers them: DLL_PROCESS_ATTACH when the library is
// loaded, DLL_PROCESS_DETACH when it is unloaded (reserved null) or the process exits (reserved
// not null), and DLL_THREAD_DETACH when a thread ends. On Linux (linux_notifications.cpp) a
// thread's end is delivered only for a thread that asked for it, once per thread.
#pragma once

#if defined(_WIN32)
// Windows sends DLL_THREAD_DETACH to the module on every thread that ends.
inline void requestThreadDetach() {}
#else
void requestThreadDetach();
#endif
