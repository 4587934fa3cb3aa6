// The host's conversion of a HostImage into the depth the codec selected, strip by strip: the three
// functions a save request carries. convertParam1 is the HostImage; convertParam2 is not read.
#pragma once

#include <cstdint>

#include "abi/host_records.h"
#include "abi/filter_codes.h"

struct HostImage;

// What a successful hostBeginConvert leaves in *extraData, so that a test can see the module
// hand the host's value on unchanged.
constexpr std::uintptr_t hostConvertExtraData = 0x45585444u;

// Gives a strip buffer of rowsPerStrip rows at the stride of bitsPerPixel (1, 8 or 24). Failure,
// with nothing allocated or written, for another depth, a missing image or one of another depth,
// fewer than one row, or a null convertContext or stripBuffer.
std::int32_t hostBeginConvert(HostBitmap* bitmap, std::uintptr_t* convertContext,
                              std::int32_t bitsPerPixel, std::uint32_t* convertFlags,
                              void** stripBuffer, std::int32_t rowsPerStrip,
                              std::uintptr_t convertParam1, std::uintptr_t convertParam2,
                              std::uintptr_t* extraData);

// Fills the strip with rowsPerStrip rows from the stored row firstStoredRow on (an index into
// the image's pixels, whatever its row order), rows outside the image as zeros, padding and the
// bits past the width as zeros. Through the palette when the image has one; an 8-bit image
// without one holds gray levels, a 1-bit one black (0) and white (1). To 8 bits: the gray level
// (299 R + 587 G + 114 B + 500) / 1000, exact for grays; to 1 bit: white (1) from gray 128 on.
// Failure for a strip buffer other than begin's or more rows than begin was asked for.
std::int32_t hostConvertStrip(HostBitmap* bitmap, std::uintptr_t convertContext, void* stripBuffer,
                              std::int32_t firstStoredRow, std::int32_t rowsPerStrip,
                              std::uint32_t convertFlags, std::uintptr_t convertParam1,
                              std::uintptr_t convertParam2, std::uintptr_t extraData);

// Where the rows of a strip come from when they are not in an image's pixels: the stored row's
// bytesPerLine bytes at the format image's depth, or null when the row cannot be had. A source
// whose rows its caller already converted with hostConvertRow says to which depth in
// `convertedTo` (its rows are then that depth's stride); 0 means the format's own depth.
struct RowSource {
    const std::uint8_t* (*rowAt)(std::uintptr_t user, std::int32_t storedRow);
    std::uintptr_t user;
    std::int32_t convertedTo = 0;
};

// One row of `format` (its depth, width and palette) converted to bitsPerPixel (1, 8 or 24) into
// `out`, hostRowStride(width, bitsPerPixel) bytes, exactly as hostConvertStrip converts each row
// of a strip. For a caller that converts rows before the save asks for them, so that fewer bytes
// go between its threads. Plans the conversion at each call, which costs nothing for a pixmap.
void hostConvertRow(const HostImage& format, std::int32_t bitsPerPixel, const std::uint8_t* row, std::uint8_t* out);

// hostConvertStrip for a conversion that hostBeginConvert set up with `format`, the rows taken
// from `source`: `format` gives the depth, the width, the height and the palette, and holds no
// pixels of its own. Rows the source already converted are copied; Failure when they were
// converted to another depth than the save asks for, and when the source has no row to give.
std::int32_t hostConvertStripFrom(std::uintptr_t convertContext, void* stripBuffer,
                                  std::int32_t firstStoredRow, std::int32_t rowsPerStrip,
                                  const HostImage& format, const RowSource& source);

// Frees what begin allocated and sets *convertContext and *stripBuffer to 0; with a 0 context
// (a begin that failed) there is nothing to free. Always Success.
std::int32_t hostEndConvert(HostBitmap* bitmap, std::uintptr_t* convertContext,
                            std::uint32_t* convertFlags, void** stripBuffer,
                            std::uintptr_t* extraData);
