/*
 * Finds format codes, magics, depths and extensions by searching pnmVariants(); only the endings
 * .bmp and .pnm are written out here. A format code the table lacks gives null from the magic
 * lookup, while depth and extension fall back to the deepest variant. Nothing is kept between
 * calls, so their order does not matter.
 */
#include "tools/pnmhost/engine/save_variant.h"

#include <cctype>

#include "pnm/variant_table.h"

namespace {

// Only the name is lowered, so `ending` must already be in lower case. For "A.PGM" and ".pgm" the
// comparison starts at index 5 - 4 = 1.
bool endsWithLowered(const std::string& name, const char* ending)
{
    const std::string suffix = ending;
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[name.size() - suffix.size() + i]);
        if (std::tolower(c) != suffix[i]) return false;
    }
    return true;
}

// A code of no variant is taken for a pixmap's, the deepest.
const PnmVariant& variantOrDeepest(std::int32_t formatCode)
{
    if (const PnmVariant* variant = pnmVariantByFormatCode(formatCode)) return *variant;
    const PnmVariant* deepest = pnmVariants().begin();
    for (const PnmVariant& variant : pnmVariants()) {
        // Strictly greater, so the first of several equally deep variants is kept.
        if (variant.bitsPerPixel > deepest->bitsPerPixel) deepest = &variant;
    }
    return *deepest;
}

}  // namespace

const char* magicForFormatCode(std::int32_t formatCode)
{
    const PnmVariant* variant = pnmVariantByFormatCode(formatCode);
    return variant == nullptr ? nullptr : variant->magic;
}

std::int32_t formatCodeForMagic(const std::string& magic)
{
    if (magic.size() != 2) return 0;
    // Only the letter is raised: "p5" is looked up as "P5".
    const std::string upper{static_cast<char>(std::toupper(static_cast<unsigned char>(magic[0]))), magic[1]};
    for (const PnmVariant& variant : pnmVariants()) {
        if (upper == variant.magic) return variant.formatCode;
    }
    return 0;
}

std::int32_t bitsPerPixelForFormatCode(std::int32_t formatCode)
{
    return variantOrDeepest(formatCode).bitsPerPixel;
}

std::int32_t chooseFormatCode(std::int32_t to, const std::string& outName, bool ascii,
                              std::int32_t inFormatCode)
{
    if (to != 0) return to;
    for (const PnmVariant& variant : pnmVariants()) {
        if (variant.isAscii == ascii && endsWithLowered(outName, variant.extension)) return variant.formatCode;
    }
    // A name ending in .pnm gets here too. Without `ascii`, or for a code the table lacks, IN's
    // code goes back unchanged, so a plain IN stays plain.
    const PnmVariant* in = pnmVariantByFormatCode(inFormatCode);
    return ascii && in != nullptr ? pnmVariantInForm(*in, true).formatCode : inFormatCode;
}

const char* extensionForFormatCode(std::int32_t formatCode)
{
    return variantOrDeepest(formatCode).extension;
}

bool namesBmpFile(const std::string& name)
{
    return endsWithLowered(name, ".bmp");
}

bool namesPnmFile(const std::string& name)
{
    for (const PnmVariant& variant : pnmVariants()) {
        if (endsWithLowered(name, variant.extension)) return true;
    }
    // The name that holds any of them.
    return endsWithLowered(name, ".pnm");
}
