// What the Linux platform layer lets tests observe. Windows has no such hooks.
#pragma once

#include "platform/platform.h"

#if !defined(_WIN32)

// The class table's room: classes registered at once, and the longest name (as the system's).
// A registration past either fails, as on a system whose table is full.
constexpr int platformClassTableSize = 64;
constexpr unsigned platformClassNameLimit = 256;

struct DefaultWindowCall {
    int made;  // 1 when DefWindowProcA was called since the last take
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The latest DefWindowProcA call on the calling thread, forgotten once taken.
DefaultWindowCall takeLastDefaultWindowCall();

#endif
