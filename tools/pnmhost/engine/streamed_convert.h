// tools/pnmhost/engine/ is where pnmhost calls the module: it holds the module session, the
// conversions (one file, a batch over threads, the row pipe between a load and a save, the BMP
// writer), the choice of the saved variant, the save's streams, and what a load's outcome means
// (certain answers from the header and size, the text of a problem). It stands on the file
// layer and the lines, and knows nothing of the command line.
//
// One conversion with the load and the save running at once: fltLoad on the calling thread hands
// its rows through a ring of a few megabytes to fltSave on a second thread, each thread with its
// own host context. The image is never held whole, so a large file converts in little memory and
// in about the time of the slower of the two. OUT is written beside itself first and renamed over
// it only when complete, as convertFile does; a BMP, which pnmhost writes itself from a whole
// image, goes through convertFile.
#pragma once

#include "toolkit/host/filter_entries.h"
#include "tools/pnmhost/engine/convert_file.h"

// With `progress`, a bar on standard error for a long conversion, in rows saved.
ConvertOutcome convertStreamed(const FilterEntries& entries, const ConvertTask& task, bool progress);
