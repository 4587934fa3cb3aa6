// What went wrong in a load, told from fltInfo's answer, fltLoad's answer and the rows the strip
// callback received: fltLoad answers BadFormat for a bad header and a bad row alike.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/host/watched_load.h"

// Whether the load failed for want of memory: by the module's contract fltInfo and fltLoad answer
// Failure only when the kernel refused an allocation, and the host answers it when it cannot hold
// the image; an open, as the caller's stream counts tell it (openLackedMemory).
bool loadLackedMemory(const LoadOutcome& outcome);
// The refusal line for a failed load of `file`, e.g. "a.pgm: truncated at row 17 of 480:
// BadFormat (file ends inside a row)". Rows are counted as received: 17 rows arrived whole.
// `readPath` names the same bytes the module read (see pinned_input.h), for a second look.
// A load that lacked memory is "a.pgm: not loaded: out of memory".
std::string loadProblemLine(const std::string& file, const std::string& readPath, const LoadOutcome& outcome);
// For a plain bitmap whose load read up to `endOfRead`: "a.pbm: 3 bytes that are no pixels were
// skipped" when its raster held bytes that are neither pixels, separators nor comments, which
// the module passes over; else empty.
std::string skippedBytesLine(const std::string& file, const std::string& readPath, const LoadOutcome& outcome,
                             std::int64_t endOfRead);
