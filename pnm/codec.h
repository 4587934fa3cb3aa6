// The PNM codec: its two message functions, which route the codes it handles to its handlers and
// every other code to the default answer, and the handlers themselves.
#pragma once

#include <cstdint>

#include "filter/protocol.h"

std::int32_t pnmLoadMessage(void* context, std::int32_t code, std::int32_t handle, void* record);
std::int32_t pnmSaveMessage(void* context, std::int32_t code, std::int32_t handle, void* record);

// Reads the header from the start of the file and describes the image in the state: variant,
// format code, dimensions, maximum, bits per pixel, palette size, raw row size and the offset of
// the first raster byte. Success, ReadFailed, BadFormat or BadHeaderValue.
std::int32_t pnmReadHeader(std::int32_t handle, FilterState* state);

// The palette for the host bitmap: black and white for the bitmaps, gray levels 0 to maxValue
// (the sample values themselves, not scaled) for the graymaps, all 256 levels for graymaps of
// two-byte samples, none for the pixmaps.
std::int32_t pnmGetPalette(FilterState* state, PaletteRequest* request);

// Decodes the next raster row into the first bytesPerLine bytes of the strip buffer, never reading
// a byte of a later row; samples above 255 reach it reduced to 8 bits. Success or ReadFailed.
std::int32_t pnmReadStrip(std::int32_t handle, FilterState* state, void* stripBuffer, void* rowBuffer);

// Chooses the variant of the requested format code, refusing a depth that does not fit it or a
// bitmap whose sizes the reader would refuse, and describes the file to write in the state.
// Success, BitsMismatch, or the kernel's answer when the palette cannot be read.
std::int32_t pnmSelectSaveFormat(SaveRequest* request, FilterState* state);

// Writes the header at the start of the file and sets headerLength. A pixmap's first header,
// while its rows are still to come, carries the maximum 0. Success or WriteFailed.
std::int32_t pnmWriteHeader(SaveRequest* request, std::int32_t handle, FilterState* state);

// Encodes the first row of the strip buffer behind what the file holds; after a pixmap's last
// row, writes its header again with its maximum, 255. Success or WriteFailed.
std::int32_t pnmWriteStrip(SaveRequest* request, std::int32_t handle, FilterState* state,
                           void* stripBuffer, void* rowBuffer, std::int32_t stripEndRow);
