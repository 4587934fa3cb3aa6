// pnmhost's own look at a plain raster, for what the module does not tell: a number row stops
// at a byte that is no sample, where the module refuses it as it refuses a file that ends inside
// a row; a bitmap row passes over such a byte without a word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Whether everything after a "P2" or "P3" header is digits, separators (9, 10, 13, 32, 255) and
// comments ("#" up to and including the next line feed). Nothing when the header cannot be read.
std::optional<bool> plainRasterHoldsOnlyNumbers(const std::string& path);
// The bytes after a "P1" header, up to the file position `end`, that are neither the pixels 0
// and 1, nor separators, nor comments: those the module skips. Nothing when the header cannot
// be read.
std::optional<std::int64_t> plainBitmapBytesSkipped(const std::string& path, std::int64_t end);
