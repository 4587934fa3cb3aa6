// Small images for the conversion tests, and one whole begin, strip and end over them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/host/host_image.h"

using Bytes = std::vector<std::uint8_t>;

// An image whose pixels are `stored` (height rows of bytesPerLine, in storage order) and whose
// palette is `palette` (empty: none).
std::unique_ptr<HostImage> makeImage(std::int32_t width, std::int32_t height,
                                     std::int32_t bitsPerPixel, const std::vector<PaletteEntry>& palette,
                                     const Bytes& stored);

// Entry i is the gray (i, i, i).
std::vector<PaletteEntry> grayPalette();

// One strip of rowsPerStrip rows from the stored row firstStoredRow, converted to targetBits
// without a log. The strip buffer is filled with 0xCD first, so every byte that comes back was
// written. Empty (and a test failure) when a call fails.
Bytes convertStrip(HostImage* image, std::int32_t targetBits, std::int32_t rowsPerStrip,
                   std::int32_t firstStoredRow);

// One row of `width` pixels at sourceBits, with its palette, converted to targetBits.
struct RowConversionCase {
    const char* name;
    std::int32_t sourceBits;
    std::int32_t width;
    std::vector<PaletteEntry> palette;
    Bytes row;
    std::int32_t targetBits;
    Bytes expected;  // the converted row, padding included
};

// Converts each case's row as one strip and expects its bytes.
void expectRowConversions(const std::vector<RowConversionCase>& cases);
