// pnmhost's own writer of what the module decoded, for any image viewer: an uncompressed 24-bit
// BMP, bottom row first.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/host/host_image.h"

// The colours are the host's conversion of the image to 24 bits, as a save to a pixmap would get
// them. Success; Failure when the conversion found no memory for a row; WriteFailed when the file
// could not be written completely, with the system's errno in `writeError` (0 when it gave none).
std::int32_t writeBmpFile(const std::string& path, HostImage* image, int* writeError);
