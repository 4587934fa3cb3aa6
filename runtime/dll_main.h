// The module entry, for the platform layer that delivers the notifications on Linux.
#pragma once

#include "abi/module_export.h"
#include "platform/platform.h"

extern "C" MODULE_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
