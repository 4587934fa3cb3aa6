/*
 * Converts names between UTF-8 and UTF-16 in two passes: the first call, with no output buffer,
 * only measures, and the second fills a string of that size.
 */
#include "toolkit/host/wide_names.h"

#if defined(_WIN32)

#include <windows.h>

std::wstring wideFromUtf8(const std::string& text)
{
    const int size = static_cast<int>(text.size());
    // The explicit size keeps a terminator out of the count; empty text measures 0 and gives an
    // empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], length);
    return wide;
}

std::string utf8FromWide(const std::wstring& text)
{
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &narrow[0], length, nullptr, nullptr);
    return narrow;
}

#endif
