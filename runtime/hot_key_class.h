// The window class for windows that carry a thread's global hot key. The module creates no such
// window; it keeps the class registered while it has live contexts, for the host's windows.
#pragma once

#include "platform/platform.h"

constexpr const char* hotKeyClassName = "KorvGlobalHotKeyClass";

void registerHotKeyClass();
void unregisterHotKeyClass();
LRESULT CALLBACK hotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
