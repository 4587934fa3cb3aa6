// The window class for windows that carry a thread's global hot key. The module creates no such
// window; it keeps the class registered while it has live contexts, for the host's windows.
#pragma once

#include "platform/platform.h"

constexpr const char* hotKeyClassName = "KorvGlobalHotKeyClass";

// Registers the class for the executable's module with the given window procedure; a class that
// cannot be registered leaves things as they are, since nothing depends on it here.
void registerHotKeyClass(WNDPROC windowProcedure);
void unregisterHotKeyClass();
