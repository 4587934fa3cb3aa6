// The window procedure of the hot-key class. The thread contexts own it and keep the class
// registered while any of them is live (thread_context.cpp).
#pragma once

#include "platform/platform.h"

// A thread that receives a message for one of the class's windows gets its context here.
LRESULT CALLBACK hotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
