/*
 * Names a temporary file beside its target, renames the finished file over that target, and
 * deletes files, with names converted to wide characters on Windows.
 */
#include "tools/pnmhost/replace_file.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>

#include "toolkit/host/wide_names.h"
#endif

std::string temporaryNameFor(const std::string& target)
{
    return target + ".pnmhost-tmp";
}

bool replaceFile(const std::string& from, const std::string& to)
{
#if defined(_WIN32)
    // The C runtime's rename refuses an existing target on Windows.
    return MoveFileExW(wideFromUtf8(from).c_str(), wideFromUtf8(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

void removeFile(const std::string& name)
{
#if defined(_WIN32)
    _wremove(wideFromUtf8(name).c_str());
#else
    // The result is dropped, so a file already gone passes silently.
    std::remove(name.c_str());
#endif
}
