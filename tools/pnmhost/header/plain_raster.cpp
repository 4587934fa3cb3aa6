#include "tools/pnmhost/header/plain_raster.h"

#include <fstream>
#include <limits>

#include "pnm/separators.h"
#include "tools/pnmhost/system/file_name.h"
#include "tools/pnmhost/header/header_maximum.h"

namespace {

// The bytes of the raster from the stream's position up to `end` that are no samples: neither
// digits up to `highestDigit`, nor separators, nor comments. With `firstOnly` the count stops
// at the first.
std::int64_t countOtherBytes(std::istream& in, char highestDigit, std::int64_t end, bool firstOnly)
{
    std::int64_t others = 0;
    std::int64_t position = in.tellg();
    for (std::istream::int_type c = in.get(); c != std::istream::traits_type::eof() && position < end;
         c = in.get(), ++position) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (pnmTextByteClass(byte)) {
        case PnmTextByte::Separator:
            break;
        case PnmTextByte::Digit:
            if (byte > highestDigit) ++others;
            break;
        case PnmTextByte::CommentStart:
            // The comment's bytes, its line feed included, are the module's to pass over.
            while (position + 1 < end && (c = in.get()) != std::istream::traits_type::eof()) {
                ++position;
                if (c == pnmCommentEnd) break;
            }
            break;
        case PnmTextByte::Other:
            ++others;
            break;
        }
        if (firstOnly && others != 0) break;
    }
    return others;
}

}  // namespace

std::optional<bool> plainRasterHoldsOnlyNumbers(const std::string& path)
{
    std::ifstream in(pathOfName(path), std::ios::binary);
    // The header ends with the separator after its last number, where the readers leave the
    // stream.
    if (!in || !readHeaderMaximum(in)) return std::nullopt;
    return countOtherBytes(in, '9', std::numeric_limits<std::int64_t>::max(), true) == 0;
}

std::optional<std::int64_t> plainBitmapBytesSkipped(const std::string& path, std::int64_t end)
{
    std::ifstream in(pathOfName(path), std::ios::binary);
    if (!in || in.get() != 'P' || in.get() != '1' || !skipBitmapHeaderFields(in)) return std::nullopt;
    return countOtherBytes(in, '1', end, false);
}
