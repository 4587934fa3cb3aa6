// pnmhost's own writer of what the module decoded, for any image viewer: an uncompressed 24-bit
// BMP, bottom row first. The rows arrive top row first and one at a time, and are never held
// together: the file's size follows from the header, so each row is written at its own place.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/host/host_convert.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/row_watcher.h"

// Writes the file `path`, a regular file that may seek (a save file of OUT's, see
// output_target.h). `format` gives the image's record, depth and stride and holds no pixels: its
// stored rows come from `rows`, in order, and their colours are the host's conversion of them to
// 24 bits, as a save to a pixmap would get them. The watcher hears of every row written.
// Success; Failure when the conversion found no memory for a row, or `rows` had no row to give;
// WriteFailed when the file could not be written completely, with the system's errno in
// `writeError` (0 when it gave none).
std::int32_t writeBmpFile(const std::string& path, HostImage* format, RowSource rows, RowWatcher watcher,
                          int* writeError);
