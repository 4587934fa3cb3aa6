// The module's entry for the system's notifications. Loading the module does nothing of its own:
// contexts are created lazily by the first call on each thread.
#include "filter/module_export.h"
#include "platform/platform.h"

extern "C" MODULE_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return 1;
}
