// The rows of one image kept in a temporary file rather than in memory, for a conversion that the
// system gives no second thread: the load on the one thread puts them there, in order, and the
// save on the same thread reads them back one at a time once the load is done. The file has no
// name (among the temporary files, as pnmhost's other temporary files) and goes at its close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "toolkit/host/host_convert.h"

struct SpilledRows {
    std::FILE* file = nullptr;
    std::int32_t bytesPerLine = 0;
    std::int32_t rowsPut = 0;
    std::vector<std::uint8_t> row;  // the row read back last
};

// False, with errno set, when no such file or no room for a row can be had.
bool openSpilledRows(SpilledRows* rows, std::int32_t bytesPerLine);
// Puts row `row` (the next one). False when the file took it not whole (a full disk).
bool putSpilledRow(SpilledRows* rows, std::int32_t row, const std::uint8_t* bytes);
// The rows put, for a save (host_convert.h): null for a row not put or not read back whole.
RowSource spilledRowSource(SpilledRows* rows);
void closeSpilledRows(SpilledRows* rows);
