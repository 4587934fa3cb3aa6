#include <cstdint>
#include "filter/module_export.h"
#if defined(_WIN32)
#include <windows.h>
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return 1; }
#else
extern "C" MODULE_EXPORT std::int32_t DllMain(void*, std::uint32_t, void*) { return 1; }
#endif
