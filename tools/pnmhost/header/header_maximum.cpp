#include "tools/pnmhost/header/header_maximum.h"

#include <fstream>

#include "abi/host_bitmap.h"
#include "pnm/header_grammar.h"
#include "pnm/variant_table.h"
#include "tools/pnmhost/system/file_name.h"

namespace {

constexpr std::int64_t saturatedValue = 1000000000000;

// The value of the header's last field, reading the fields before it. Unlike the module, which
// wants the separator that ends the header, pnmhost takes a last field that the file's end cuts
// off, inside a comment too.
std::optional<std::int64_t> readLastHeaderField(std::istream& in, bool hasMaxValue)
{
    PnmHeaderParse parse = pnmHeaderParseStart(hasMaxValue, saturatedValue);
    for (std::istream::int_type c = in.get(); c != std::istream::traits_type::eof(); c = in.get()) {
        const PnmHeaderStep step = pnmHeaderParseByte(&parse, static_cast<std::uint8_t>(c));
        if (step == PnmHeaderStep::HeaderComplete) return parse.values[parse.field];
        if (step == PnmHeaderStep::BadByte) return std::nullopt;
    }
    if (parse.field + 1 == parse.fieldCount && parse.digitRead) return parse.values[parse.field];
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> readHeaderMaximum(std::istream& in)
{
    const std::istream::int_type first = in.get();
    const std::istream::int_type second = in.get();
    if (first != 'P') return std::nullopt;
    const PnmVariant* variant = pnmVariantByDigit(second - '0');
    if (variant == nullptr || !variant->hasMaxValue) return std::nullopt;
    return readLastHeaderField(in, true);
}

bool skipBitmapHeaderFields(std::istream& in)
{
    return readLastHeaderField(in, false).has_value();
}

bool headerHoldsOtherByte(const std::string& path)
{
    std::ifstream in(pathOfName(path), std::ios::binary);
    if (!in || in.get() != 'P') return false;
    const PnmVariant* variant = pnmVariantByDigit(in.get() - '0');
    if (variant == nullptr) return false;
    // The module's header values are 32-bit fields: one past the largest stops the look there.
    constexpr std::int64_t largestValue = largestHostSize;
    PnmHeaderParse parse = pnmHeaderParseStart(variant->hasMaxValue, largestValue + 1);
    for (std::istream::int_type c = in.get(); c != std::istream::traits_type::eof(); c = in.get()) {
        const PnmHeaderStep step = pnmHeaderParseByte(&parse, static_cast<std::uint8_t>(c));
        if (step == PnmHeaderStep::BadByte) return true;
        if (step == PnmHeaderStep::HeaderComplete) return false;
        if (step == PnmHeaderStep::Digit && parse.values[parse.field] > largestValue) return false;
    }
    return false;
}

std::optional<std::int64_t> readFileHeaderMaximum(const std::string& path)
{
    std::ifstream in(pathOfName(path), std::ios::binary);
    if (!in) return std::nullopt;
    return readHeaderMaximum(in);
}
