// pnmhost's own writer of what the module decoded, for any image viewer: an uncompressed 24-bit
// BMP, bottom row first.
#pragma once

#include <string>

#include "toolkit/host/host_image.h"

// The colours are the host's conversion of the image to 24 bits, as a save to a pixmap would get
// them. False when the file could not be written completely.
bool writeBmpFile(const std::string& path, HostImage* image);
