/*
 * Registers and removes one window class; both calls pass the same class name and executable
 * handle, because Windows finds a class by that pair.
 */
#include "runtime/hot_key_class.h"

void registerHotKeyClass(WNDPROC windowProcedure)
{
    WNDCLASSA windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = hotKeyClassName;
    RegisterClassA(&windowClass);
}

void unregisterHotKeyClass()
{
    UnregisterClassA(hotKeyClassName, GetModuleHandleA(nullptr));
}
