#include "runtime/hot_key_class.h"

#include "runtime/context.h"

void registerHotKeyClass()
{
    WNDCLASSA windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = hotKeyWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = hotKeyClassName;
    // A class that cannot be registered leaves things as they are; nothing depends on it here.
    RegisterClassA(&windowClass);
}

void unregisterHotKeyClass()
{
    UnregisterClassA(hotKeyClassName, GetModuleHandleA(nullptr));
}

LRESULT CALLBACK hotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A thread that receives a message for one of these windows gets its context here.
    findThreadContext();
    if (message == WM_CREATE || message == WM_HOTKEY) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}
