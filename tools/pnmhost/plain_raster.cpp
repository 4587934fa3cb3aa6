#include "tools/pnmhost/plain_raster.h"

#include <fstream>
#include <limits>

#include "tools/pnmhost/file_name.h"
#include "tools/pnmhost/header_maximum.h"
#include "tools/pnmhost/pnm_separator.h"

std::optional<bool> plainRasterHoldsOnlyNumbers(const std::string& path)
{
    std::ifstream in(pathOfName(path), std::ios::binary);
    // The header ends with the separator after its maximum, where the reader leaves the stream.
    if (!in || !readHeaderMaximum(in)) return std::nullopt;
    for (std::istream::int_type c = in.get(); c != std::istream::traits_type::eof(); c = in.get()) {
        const int byte = static_cast<unsigned char>(c);
        if (byte == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        if (!isPnmSeparator(byte) && (byte < '0' || byte > '9')) return false;
    }
    return true;
}
