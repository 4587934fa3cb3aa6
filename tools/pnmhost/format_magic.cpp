/*
 * Takes the magic from the PNM variant table; an unlisted code gives null.
 */
#include "tools/pnmhost/format_magic.h"

#include "pnm/variant_table.h"

const char* magicForFormatCode(std::int32_t formatCode)
{
    const PnmVariant* variant = pnmVariantByFormatCode(formatCode);
    return variant == nullptr ? nullptr : variant->magic;
}
