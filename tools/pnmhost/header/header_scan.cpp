/*
 * Walks a PNM header byte by byte until it is complete or the bytes rule an image out. The caller
 * keeps the HeaderScan between bytes, and its count of bytes fed decides how the next one is read:
 * as the 'P', as the magic's digit, or as part of the number fields. Reading a file is a loop over
 * that same step.
 */
#include "tools/pnmhost/header/header_scan.h"

#include <fstream>
#include <limits>

#include "tools/pnmhost/system/file_name.h"

namespace {

constexpr std::int64_t largestValue = std::numeric_limits<std::int32_t>::max();

}  // namespace

HeaderScan headerScanStart()
{
    // These fields only fill the place: the magic's digit starts them afresh, once it is known
    // whether a maximum follows.
    return HeaderScan{0, nullptr, pnmHeaderParseStart(false, largestValue + 1), HeaderVerdict::open};
}

HeaderVerdict scanHeaderByte(HeaderScan* scan, std::uint8_t byte)
{
    if (scan->verdict != HeaderVerdict::open) return scan->verdict;
    const std::int64_t position = scan->length++;
    if (position == 0) {
        if (byte != 'P') scan->verdict = HeaderVerdict::refused;
        return scan->verdict;
    }
    if (position == 1) {
        scan->variant = pnmVariantByDigit(static_cast<std::uint8_t>(byte - '0'));
        if (scan->variant == nullptr) {
            scan->verdict = HeaderVerdict::refused;
        } else {
            // Above the largest value the module keeps, as the module counts: it refuses there.
            scan->fields = pnmHeaderParseStart(scan->variant->hasMaxValue, largestValue + 1);
        }
        return scan->verdict;
    }
    // The module refuses a header longer than any position its streams report.
    if (position >= largestValue) {
        scan->verdict = HeaderVerdict::refused;
        return scan->verdict;
    }
    const PnmHeaderStep step = pnmHeaderParseByte(&scan->fields, byte);
    if (step == PnmHeaderStep::BadByte ||
        (step == PnmHeaderStep::Digit && scan->fields.values[scan->fields.field] > largestValue)) {
        scan->verdict = HeaderVerdict::refused;
    } else if (step == PnmHeaderStep::HeaderComplete) {
        // A bitmap has no third number, so values[2] is looked at only where the variant has a
        // maximum.
        const bool maximumHeld = !scan->variant->hasMaxValue || scan->fields.values[2] <= pnmLargestMaxValue;
        scan->verdict = maximumHeld ? HeaderVerdict::complete : HeaderVerdict::refused;
    }
    return scan->verdict;
}

HeaderScan scanFileHeader(const std::string& path)
{
    HeaderScan scan = headerScanStart();
    std::ifstream in(pathOfName(path), std::ios::binary);
    // A file that cannot be opened gives end of file at once: its scan stays open with length 0.
    std::istream::int_type c = in.get();
    for (; c != std::istream::traits_type::eof(); c = in.get()) {
        if (scanHeaderByte(&scan, static_cast<std::uint8_t>(c)) != HeaderVerdict::open) break;
    }
    return scan;
}
