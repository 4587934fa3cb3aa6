// One conversion with the load and the save running at once: fltLoad on the calling thread hands
// its rows through a ring of a few megabytes to fltSave on a second thread, each thread with its
// own host context. The image is never held whole, so a large file converts in little memory and
// in about the time of the slower of the two. OUT is written beside itself first and renamed over
// it only when complete, as convertFile does; a BMP, which pnmhost writes itself from a whole
// image, goes through convertFile.
#pragma once

#include "toolkit/host/filter_entries.h"
#include "tools/pnmhost/convert_file.h"

// With `progress`, a bar on standard error for a long conversion, in rows saved.
ConvertOutcome convertStreamed(const FilterEntries& entries, const ConvertTask& task, bool progress);
