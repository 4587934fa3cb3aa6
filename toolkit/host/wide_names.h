// Windows spells names in UTF-16; the host, like the module and the kernel, passes them on as
// UTF-8. Only Windows builds have these.
#pragma once

#if defined(_WIN32)

#include <string>

std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& text);

#endif
