// A save and a load back, seen from the host: the rows its conversion hands the module, and where
// a row loaded from the saved file differs from them. Shared by the round-trip tests and the
// round-trip fuzz program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "abi/filter_codes.h"
#include "toolkit/host/host_convert.h"
#include "toolkit/host/host_image.h"

struct ConvertedRows {
    std::vector<std::vector<std::uint8_t>> rows;  // by top row, each at the depth's stride
    const char* failed;                           // the conversion function that failed, or null
};

// What the host's conversion hands the module at `bitsPerPixel`, by top row: asked for one stored
// row at a time, as the module asks.
inline ConvertedRows convertedRows(HostImage* image, std::int32_t bitsPerPixel)
{
    const std::int32_t height = image->record.bitmap.height;
    const auto stride = static_cast<std::size_t>(hostRowStride(image->record.bitmap.width, bitsPerPixel));
    ConvertedRows converted{std::vector<std::vector<std::uint8_t>>(static_cast<std::size_t>(height)), nullptr};
    std::uintptr_t context = 0;
    std::uint32_t flags = 0;
    void* strip = nullptr;
    std::uintptr_t extra = 0;
    const auto param1 = reinterpret_cast<std::uintptr_t>(image);
    if (hostBeginConvert(&image->record.bitmap, &context, bitsPerPixel, &flags, &strip, 1, param1, 0, &extra) !=
        Success) {
        converted.failed = "hostBeginConvert";
        return converted;
    }
    for (std::int32_t stored = 0; stored < height; ++stored) {
        if (hostConvertStrip(&image->record.bitmap, context, strip, stored, 1, flags, param1, 0, extra) != Success) {
            converted.failed = "hostConvertStrip";
            break;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(strip);
        const std::int32_t top = image->record.bitmap.rowOrder == bottomRowFirst ? height - 1 - stored : stored;
        converted.rows[static_cast<std::size_t>(top)].assign(bytes, bytes + stride);
    }
    hostEndConvert(&image->record.bitmap, &context, &flags, &strip, &extra);
    return converted;
}

// Where a loaded row first differs from the expected one, empty when it does not. A bitmap's bits
// past the width in its last pixel byte are the file's padding, complemented by the loader, so
// only its pixel bits and the whole bytes after them are compared; other rows, byte for byte.
inline std::string firstDifference(const std::vector<std::uint8_t>& expected, const std::uint8_t* actual,
                                   std::int32_t width, std::int32_t bitsPerPixel)
{
    std::ostringstream where;
    if (bitsPerPixel == 1) {
        for (std::int32_t x = 0; x < width; ++x) {
            const int shift = 7 - x % 8;
            const int want = expected[static_cast<std::size_t>(x / 8)] >> shift & 1;
            const int got = actual[x / 8] >> shift & 1;
            if (want != got) {
                where << "pixel " << x << ": expected bit " << want << ", got " << got;
                return where.str();
            }
        }
        for (std::size_t byte = static_cast<std::size_t>(width + 7) / 8; byte < expected.size(); ++byte) {
            if (actual[byte] != 0) {
                where << "padding byte " << byte << ": expected 0, got " << int{actual[byte]};
                return where.str();
            }
        }
        return "";
    }
    for (std::size_t byte = 0; byte < expected.size(); ++byte) {
        if (expected[byte] == actual[byte]) continue;
        where << "byte " << byte << ": expected " << int{expected[byte]} << ", got " << int{actual[byte]};
        return where.str();
    }
    return "";
}
