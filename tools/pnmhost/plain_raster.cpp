/*
 * Scans a plain raster byte by byte and stops at the first byte that cannot belong there. The
 * first two bytes decide how the header is passed and which digits count. Reaching the end of the
 * file gives true even inside a row, since only content is judged, not length.
 */
#include "tools/pnmhost/plain_raster.h"

#include <cstdint>
#include <fstream>
#include <limits>

#include "pnm/separators.h"
#include "tools/pnmhost/file_name.h"
#include "tools/pnmhost/header_maximum.h"

std::optional<bool> plainRasterHoldsOnlyNumbers(const std::string& path)
{
    std::ifstream in(pathOfName(path), std::ios::binary);
    if (!in) return std::nullopt;
    // The header ends with the separator after its last number, where the readers leave the
    // stream. A bitmap's pixels are the digits 0 and 1 alone.
    const bool bitmap = in.get() == 'P' && in.get() == '1';
    char highestDigit = '9';
    if (bitmap) {
        if (!skipBitmapHeaderFields(in)) return std::nullopt;
        highestDigit = '1';
    } else if (!in.seekg(0) || !readHeaderMaximum(in)) {
        return std::nullopt;
    }
    // Kept as int_type so that byte 255, a separator, stays distinct from end of file.
    for (std::istream::int_type c = in.get(); c != std::istream::traits_type::eof(); c = in.get()) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (pnmTextByteClass(byte)) {
        case PnmTextByte::Separator:
            break;
        case PnmTextByte::Digit:
            if (byte > highestDigit) return false;
            break;
        case PnmTextByte::CommentStart:
            // Takes the line feed too; a comment without one runs to the end and still passes.
            in.ignore(std::numeric_limits<std::streamsize>::max(), pnmCommentEnd);
            break;
        case PnmTextByte::Other:
            return false;
        }
    }
    return true;
}
