// pnmhost's own look at a plain raster, to tell a file that ends inside a
// row from one with something else than a number in it: the module refuses both alike.
#pragma once

#include <optional>
#include <string>

// Whether everything after a "P2" or "P3" header is digits, separators (9, 10, 13, 32, 255) and
// comments ("#" up to and including the next line feed), after a "P1" header the digits 0 and 1,
// separators and comments. Nothing when the header cannot be read.
std::optional<bool> plainRasterHoldsOnlyNumbers(const std::string& path);
