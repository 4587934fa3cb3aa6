#include "tools/pnmhost/engine/bmp_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "abi/filter_codes.h"
#include "abi/host_bitmap.h"
#include "toolkit/host/host_convert.h"
#include "tools/pnmhost/system/file_name.h"

namespace {

constexpr std::uint32_t headerBytes = 14 + 40;
constexpr std::int32_t pixelsPerMetre = 2835;  // 72 dots per inch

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

std::int32_t writeBmpFile(const std::string& path, HostImage* format, RowSource rows, RowWatcher watcher,
                          int* writeError)
{
    *writeError = 0;
    HostBitmap* bitmap = &format->record.bitmap;
    const std::int32_t width = bitmap->width;
    const std::int32_t height = bitmap->height;
    // The host's 24-bit stride is BMP's too: whole 32-bit words per row.
    const std::int64_t stride = hostRowStride(width, 24);
    const std::int64_t rasterBytes = stride * height;
    // BMP counts its file's size in 32 bits, which also keeps every row's place within a long.
    if (rasterBytes > largestHostSize - static_cast<std::int64_t>(headerBytes)) {
        *writeError = EFBIG;
        return WriteFailed;
    }

    std::uintptr_t context = 0;
    std::uint32_t flags = 0;
    void* strip = nullptr;
    std::uintptr_t extraData = 0;
    const auto param = reinterpret_cast<std::uintptr_t>(format);
    // The conversion's one row is the only buffer: a row of a wide image is as large as the
    // image's 24-bit rows, and it is turned into BMP's order where it stands.
    if (hostBeginConvert(bitmap, &context, 24, &flags, &strip, 1, param, 0, &extraData) != Success) {
        return Failure;
    }
#if defined(_WIN32)
    std::FILE* out = _wfopen(pathOfName(path).c_str(), L"wb");
#else
    std::FILE* out = std::fopen(path.c_str(), "wb");
#endif
    std::int32_t result = out != nullptr ? Success : WriteFailed;
    if (out != nullptr) {
        const std::string header = bmpHeader(width, height, static_cast<std::uint32_t>(rasterBytes));
        if (std::fwrite(header.data(), 1, header.size(), out) != header.size()) {
            result = WriteFailed;
            *writeError = errno;
        }
    }
    const auto rowBytes = static_cast<std::size_t>(stride);
    auto* row = static_cast<std::uint8_t*>(strip);
    // The rows come in stored order, top row first for a top-first bitmap; the file holds the
    // bottom row first, so the first row to come is the last in the file. Past the end of what is
    // written a seek leaves a hole that the rows below it fill.
    for (std::int32_t stored = 0; stored < height && result == Success; ++stored) {
        if (hostConvertStripFrom(context, strip, stored, 1, *format, rows) != Success) {
            result = Failure;
            break;
        }
        const std::int32_t fromTop = bitmap->rowOrder == bottomRowFirst ? height - 1 - stored : stored;
        const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
        for (std::size_t at = 0; at < pixelBytes; at += 3) std::swap(row[at], row[at + 2]);
        std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);
        const std::int64_t place = headerBytes + static_cast<std::int64_t>(height - 1 - fromTop) * stride;
        if (std::fseek(out, static_cast<long>(place), SEEK_SET) != 0 || std::fwrite(row, 1, rowBytes, out) != rowBytes) {
            result = WriteFailed;
            *writeError = errno;
            break;
        }
        tellRowsDone(watcher, stored + 1, height);
    }
    if (out == nullptr) *writeError = errno;
    hostEndConvert(bitmap, &context, &flags, &strip, &extraData);
    // The last of the file goes to the disk at the close: a full disk refuses it there.
    if (out != nullptr && std::fclose(out) != 0 && result == Success) {
        result = WriteFailed;
        *writeError = errno;
    }
    return result;
}
