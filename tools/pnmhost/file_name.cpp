/*
 * Converts UTF-8 names to filesystem paths and finds the last folder separator, with Windows
 * handled apart in both.
 */
#include "tools/pnmhost/file_name.h"

#include "toolkit/host/wide_names.h"

std::filesystem::path pathOfName(const std::string& name)
{
#if defined(_WIN32)
    return std::filesystem::path(wideFromUtf8(name));
#else
    return std::filesystem::path(name);
#endif
}

std::string::size_type lastSlash(const std::string& path)
{
#if defined(_WIN32)
    return path.find_last_of("/\\");
#else
    return path.rfind('/');
#endif
}
