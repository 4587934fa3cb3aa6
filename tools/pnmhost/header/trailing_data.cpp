#include "tools/pnmhost/header/trailing_data.h"

#include <fstream>

#include "pnm/separators.h"
#include "tools/pnmhost/system/file_name.h"

bool moreDataFollows(const std::string& name, std::int64_t end)
{
    std::ifstream in(pathOfName(name), std::ios::binary);
    if (!in.seekg(end)) return false;
    // A line feed or two after the last row is common; anything else is data the load left.
    for (std::istream::int_type c = in.get(); c != std::istream::traits_type::eof(); c = in.get()) {
        if (!pnmIsSeparator(static_cast<unsigned char>(c))) return true;
    }
    return false;
}
