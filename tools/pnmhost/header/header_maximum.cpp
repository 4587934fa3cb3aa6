#include "tools/pnmhost/header/header_maximum.h"

#include <fstream>

#include "abi/host_bitmap.h"
#include "pnm/header_grammar.h"
#include "pnm/variant_table.h"
#include "tools/pnmhost/system/file_name.h"

namespace {

constexpr std::int64_t saturatedValue = 1000000000000;

// What a header is read from, a byte at a time: -1 where it ends, which `ranOut` then notes.
struct StreamBytes {
    std::istream& in;
    bool ranOut;
    int next()
    {
        const std::istream::int_type c = in.get();
        if (c != std::istream::traits_type::eof()) return c;
        ranOut = true;
        return -1;
    }
};

struct HeldBytes {
    const char* bytes;
    std::size_t count;
    std::size_t at;
    bool ranOut;
    int next()
    {
        if (at < count) return static_cast<std::uint8_t>(bytes[at++]);
        ranOut = true;
        return -1;
    }
};

// The value of the header's last field, reading the fields before it. Unlike the module, which
// wants the separator that ends the header, pnmhost takes a last field that the file's end cuts
// off, inside a comment too.
template <typename Bytes>
std::optional<std::int64_t> readLastHeaderField(Bytes& bytes, bool hasMaxValue)
{
    PnmHeaderParse parse = pnmHeaderParseStart(hasMaxValue, saturatedValue);
    for (int c = bytes.next(); c >= 0; c = bytes.next()) {
        const PnmHeaderStep step = pnmHeaderParseByte(&parse, static_cast<std::uint8_t>(c));
        if (step == PnmHeaderStep::HeaderComplete) return parse.values[parse.field];
        if (step == PnmHeaderStep::BadByte) return std::nullopt;
    }
    if (parse.field + 1 == parse.fieldCount && parse.digitRead) return parse.values[parse.field];
    return std::nullopt;
}

template <typename Bytes>
std::optional<std::int64_t> readMaximum(Bytes& bytes)
{
    const int first = bytes.next();
    const int second = bytes.next();
    if (first != 'P') return std::nullopt;
    const PnmVariant* variant = pnmVariantByDigit(second - '0');
    if (variant == nullptr || !variant->hasMaxValue) return std::nullopt;
    return readLastHeaderField(bytes, true);
}

}  // namespace

std::optional<std::int64_t> readHeaderMaximum(std::istream& in)
{
    StreamBytes bytes{in, false};
    return readMaximum(bytes);
}

bool headerMaximumOfStart(const char* start, std::size_t count, bool wholeFile, std::optional<std::int64_t>* maximum)
{
    HeldBytes bytes{start, count, 0, false};
    *maximum = readMaximum(bytes);
    // Where the bytes ran out before the header said its maximum, the rest of the file may.
    return wholeFile || !bytes.ranOut;
}

bool skipBitmapHeaderFields(std::istream& in)
{
    StreamBytes bytes{in, false};
    return readLastHeaderField(bytes, false).has_value();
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
