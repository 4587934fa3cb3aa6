/*
 * Pure string work on names: nothing here asks the file system whether a file exists.
 */
#include "tools/pnmhost/system/file_name.h"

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

std::string nameInFolder(const std::string& folder, const std::string& in, const std::string& extension)
{
    std::string::size_type slash = lastSlash(in);
#if defined(_WIN32)
    const std::string::size_type drive = in.rfind(':');
    if (drive != std::string::npos && (slash == std::string::npos || drive > slash)) slash = drive;
#endif
    std::string stem = slash == std::string::npos ? in : in.substr(slash + 1);
    const std::string::size_type dot = stem.rfind('.');
    // The folders are cut first, so a dot in a folder's name is never taken for an extension:
    // "a.b/c" with ".pgm" gives "c.pgm", and "x.tar.gz" gives "x.tar.pgm".
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    return folder + "/" + stem + extension;
}
