/*
 * Reads the numbers at the head of a PNM stream up to a wanted one and hands that one back. One
 * field loop serves both uses: up to field 2, the maximum, once the magic has been checked, or up
 * to field 1, the height, where the caller has already read the magic.
 */
#include "tools/pnmhost/header_maximum.h"

#include <fstream>

#include "pnm/separators.h"
#include "tools/pnmhost/file_name.h"

namespace {

constexpr std::int64_t saturatedValue = 1000000000000;

bool hasMaximum(int digit)
{
    return digit == '2' || digit == '3' || digit == '5' || digit == '6';
}

// The value of the header's field number `last` (0: width), reading the fields before it.
std::optional<std::int64_t> readHeaderFields(std::istream& in, int last)
{
    int field = 0;
    std::int64_t value = 0;
    bool digitRead = false;
    for (std::istream::int_type c = in.get(); c != std::istream::traits_type::eof(); c = in.get()) {
        const int byte = static_cast<unsigned char>(c);
        if (pnmIsSeparator(byte)) {
            // Separators in a row end no number: the two spaces in "P5  3 2 255" leave `field` at
            // 0.
            if (!digitRead) continue;
            if (field == last) return value;
            ++field;
            value = 0;
            digitRead = false;
        } else if (byte == '#') {
            // Like the module, a comment inside a number leaves the number going.
            for (c = in.get(); c != std::istream::traits_type::eof() && c != '\n'; c = in.get()) {
            }
            // This leaves the loop, not the function: a last number already begun still counts
            // below.
            if (c == std::istream::traits_type::eof()) break;
        } else if (byte >= '0' && byte <= '9') {
            value = value * 10 + (byte - '0');
            // Capped after each digit, the value never passes 10^13 + 9 before the next cap, so no
            // run of digits overflows 64 bits.
            if (value > saturatedValue) value = saturatedValue;
            digitRead = true;
        } else {
            return std::nullopt;
        }
    }
    if (field == last && digitRead) return value;
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> readHeaderMaximum(std::istream& in)
{
    std::istream::int_type first = in.get();
    std::istream::int_type second = in.get();
    if (first != 'P' || !hasMaximum(second)) return std::nullopt;
    return readHeaderFields(in, 2);
}

bool skipBitmapHeaderFields(std::istream& in)
{
    return readHeaderFields(in, 1).has_value();
}

std::optional<std::int64_t> readFileHeaderMaximum(const std::string& path)
{
    std::ifstream in(pathOfName(path), std::ios::binary);
    if (!in) return std::nullopt;
    return readHeaderMaximum(in);
}
