// pnmhost's own look at a graymap or pixmap header: the maximum sample value, which fltInfo does
// not report, for a file of two-byte samples and for a maximum the module refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

// The maximum sample value of a "P2", "P3", "P5" or "P6" header, read as the module reads it:
// fields between separators (9, 10, 13, 32, 255), '#' comments to the line feed anywhere, and
// the last field may end the file. Values too large for any header read as 10^12. Nothing for
// another magic or a header that ends or breaks before its third number.
std::optional<std::int64_t> readHeaderMaximum(std::istream& in);
std::optional<std::int64_t> readFileHeaderMaximum(const std::string& path);
// The same from the first `count` bytes of a file, all of it when `wholeFile`: false when they
// end before the header has shown its maximum or that it has none, which the rest may show.
bool headerMaximumOfStart(const char* start, std::size_t count, bool wholeFile, std::optional<std::int64_t>* maximum);
// After a bitmap's magic ("P1", "P4"): reads its width and height the same way, leaving the
// stream behind the separator that ends the height. False when they cannot be read.
bool skipBitmapHeaderFields(std::istream& in);
// Whether the header of the file at `path` breaks off at a byte that is neither a digit, nor a
// separator, nor a comment, where the module refuses it, before any value passes the largest
// the module holds (2^31 - 1), where it refuses it first.
bool headerHoldsOtherByte(const std::string& path);
