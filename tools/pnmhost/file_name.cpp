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
