/*
 * Translates between PNM magics, format codes, pixel depths and file extensions, with codes and
 * depths read from the module's variant table. The functions keep no state. A conversion's code
 * comes from chooseFormatCode, and the depth and extension are then derived from that code.
 */
#include "tools/pnmhost/save_variant.h"

#include <cctype>

#include "abi/filter_codes.h"
#include "pnm/variant_table.h"

namespace {

// Only the name is lowered, so the ending must be given in lower case.
bool endsWithLowered(const std::string& name, const char* ending)
{
    const std::string suffix = ending;
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        // A plain char may be negative for bytes above 127, as in UTF-8 names, and std::tolower is
        // undefined for such values.
        const auto c = static_cast<unsigned char>(name[name.size() - suffix.size() + i]);
        if (std::tolower(c) != suffix[i]) return false;
    }
    return true;
}

// The codes come in pairs, plain first: the plain one is the even one.
std::int32_t plainFormOf(std::int32_t formatCode)
{
    // 103 becomes 102, and 102 stays as it is.
    return formatCode % 2 == 1 ? formatCode - 1 : formatCode;
}

}  // namespace

std::int32_t formatCodeForMagic(const std::string& magic)
{
    if (magic.size() != 2 || (magic[0] != 'P' && magic[0] != 'p')) return 0;
    const PnmVariant* variant = pnmVariantByDigit(magic[1] - '0');
    return variant == nullptr ? 0 : variant->formatCode;
}

std::int32_t bitsPerPixelForFormatCode(std::int32_t formatCode)
{
    // A code of no variant is taken for a pixmap's, the deepest.
    const PnmVariant* variant = pnmVariantByFormatCode(formatCode);
    return variant == nullptr ? 24 : variant->bitsPerPixel;
}

std::int32_t chooseFormatCode(std::int32_t to, const std::string& outName, bool ascii,
                              std::int32_t inFormatCode)
{
    if (to != 0) return to;
    std::int32_t binary = 0;
    if (endsWithLowered(outName, ".pbm")) binary = BinaryBitmap;
    if (endsWithLowered(outName, ".pgm")) binary = BinaryGraymap;
    if (endsWithLowered(outName, ".ppm")) binary = BinaryPixmap;
    if (binary != 0) return ascii ? plainFormOf(binary) : binary;
    // Other extensions, .pnm included, end up here: with IN at 105 and `ascii` set the answer is
    // 104.
    return ascii ? plainFormOf(inFormatCode) : inFormatCode;
}

const char* extensionForFormatCode(std::int32_t formatCode)
{
    const PnmVariant* variant = pnmVariantByFormatCode(formatCode);
    if (variant == nullptr || variant->samplesPerPixel == 3) return ".ppm";
    // With pixmaps gone, the maximum value tells a graymap from a bitmap.
    return variant->hasMaxValue ? ".pgm" : ".pbm";
}

bool namesBmpFile(const std::string& name)
{
    return endsWithLowered(name, ".bmp");
}

bool namesPnmFile(const std::string& name)
{
    for (const char* ending : {".pbm", ".pgm", ".ppm", ".pnm"}) {
        if (endsWithLowered(name, ending)) return true;
    }
    return false;
}
