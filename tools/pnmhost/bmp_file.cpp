/*
 * Writes a decoded image as an uncompressed 24-bit BMP, converting and writing one row at a time
 * so that the whole raster is never held twice. writeBmpFile begins a host conversion, writes the
 * header, then fetches the rows from the bottom of the picture upwards and swaps their colour
 * order. Failures after the file is opened are kept in the stream's own state, which decides the
 * result once the file is closed.
 */
#include "tools/pnmhost/bmp_file.h"

#include <cstdint>
#include <fstream>

#include "abi/filter_codes.h"
#include "abi/host_bitmap.h"
#include "toolkit/host/host_convert.h"
#include "tools/pnmhost/file_name.h"

namespace {

constexpr std::uint32_t headerBytes = 14 + 40;
constexpr std::int32_t pixelsPerMetre = 2835;  // 72 dots per inch

// Shifts put the low byte first whatever the machine's byte order: 54 in 4 bytes becomes 36 00 00
// 00 in hex.
void putLittleEndian(std::string* out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string bmpHeader(std::int32_t width, std::int32_t height, std::uint32_t rasterBytes)
{
    std::string header = "BM";
    putLittleEndian(&header, headerBytes + rasterBytes, 4);
    putLittleEndian(&header, 0, 4);
    putLittleEndian(&header, headerBytes, 4);
    putLittleEndian(&header, 40, 4);
    putLittleEndian(&header, static_cast<std::uint32_t>(width), 4);
    // A positive height: the rows go bottom row first, as every reader expects.
    putLittleEndian(&header, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(&header, 1, 2);
    putLittleEndian(&header, 24, 2);
    putLittleEndian(&header, 0, 4);  // no compression
    putLittleEndian(&header, rasterBytes, 4);
    putLittleEndian(&header, pixelsPerMetre, 4);
    putLittleEndian(&header, pixelsPerMetre, 4);
    putLittleEndian(&header, 0, 4);
    putLittleEndian(&header, 0, 4);
    return header;
}

}  // namespace

bool writeBmpFile(const std::string& path, HostImage* image)
{
    HostBitmap* bitmap = &image->record.bitmap;
    const std::int32_t width = bitmap->width;
    const std::int32_t height = bitmap->height;
    // The host's 24-bit stride is BMP's too: whole 32-bit words per row.
    const std::int64_t stride = hostRowStride(width, 24);
    const std::int64_t rasterBytes = stride * height;
    // Worked out in 64 bits and checked before the file is opened, so an oversized image leaves an
    // existing file untouched.
    if (rasterBytes > largestHostSize - static_cast<std::int64_t>(headerBytes)) return false;

    std::uintptr_t context = 0;
    std::uint32_t flags = 0;
    void* strip = nullptr;
    std::uintptr_t extraData = 0;
    const auto param = reinterpret_cast<std::uintptr_t>(image);
    if (hostBeginConvert(bitmap, &context, 24, &flags, &strip, 1, param, 0, &extraData) != Success) {
        return false;
    }
    std::ofstream out(pathOfName(path), std::ios::binary | std::ios::trunc);
    out << bmpHeader(width, height, static_cast<std::uint32_t>(rasterBytes));
    // Sized to the full stride and zero-filled: a row of 5 pixels sets 15 of its 16 bytes, and the
    // padding stays zero.
    std::string row(static_cast<std::size_t>(stride), '\0');
    for (std::int32_t y = height - 1; y >= 0 && out; --y) {
        // With 10 rows stored bottom first, y = 9 reads stored row 0; stored top first, it reads
        // row 9.
        const std::int32_t stored = bitmap->rowOrder == bottomRowFirst ? height - 1 - y : y;
        if (hostConvertStrip(bitmap, context, strip, stored, 1, flags, param, 0, extraData) != Success) {
            out.setstate(std::ios::failbit);
            break;
        }
        const auto* rgb = static_cast<const std::uint8_t*>(strip);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(x) * 3;
            // BMP keeps blue, green, red; the strip holds red first.
            row[at] = static_cast<char>(rgb[at + 2]);
            row[at + 1] = static_cast<char>(rgb[at + 1]);
            row[at + 2] = static_cast<char>(rgb[at]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    // Reached after a failed strip too, so every conversion that began is ended.
    hostEndConvert(bitmap, &context, &flags, &strip, &extraData);
    // Closing flushes the last bytes, so a full disk may show only here; the result is read
    // afterwards.
    out.close();
    return !out.fail();
}
