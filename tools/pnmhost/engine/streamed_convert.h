// tools/pnmhost/engine/ is where pnmhost calls the module: it holds the module session, the
// conversion (one file, and a batch of them over threads), the row pipe between a load and a
// save, the BMP writer, the choice of the saved variant, the save's streams, and what a load's
// outcome means (certain answers from the header and size, the text of a problem). It stands on
// the file layer and the lines, and knows nothing of the command line.
//
// Every conversion, single or in a batch, into PNM or BMP, to a file, a device or standard
// output, takes one path: fltLoad on the calling thread hands its rows through a ring of a few
// megabytes to the save (the module's fltSave, or pnmhost's BMP writer) on a second thread, each
// thread with its own host context; the save takes them from a row source, its one parameter,
// through the host's conversion. The image is never held whole, so a large file converts in
// little memory and in about the time of the slower of the two. Where the system gives no second
// thread, the rows go through a temporary file instead, loaded and then saved on the one thread.
// OUT is written beside itself first and takes its place only when complete (output_target.h).
#pragma once

#include "toolkit/host/filter_entries.h"
#include "tools/pnmhost/engine/convert_file.h"
#include "tools/pnmhost/files/output_target.h"

// Where the save of an image whose rows all fit in the ring runs: beside the load on a thread of
// its own, as for every larger image; or after the load, on the same thread, which spares a batch
// (whose own threads keep the processors busy) a thread for each small file.
enum class SmallImages { saveBesideLoad, saveAfterLoad };

struct ConvertWay {
    bool progress;  // a bar on standard error for a long conversion, in rows saved
    SmallImages smallImages;
};

// The save goes through `folders`, which the caller removes once done with them (a batch's
// thread keeps its own from file to file). Throws nothing: what found no memory in pnmhost's own
// work is an outcome that lacked memory, with what it held given back.
ConvertOutcome convertStreamed(const FilterEntries& entries, const ConvertTask& task, SaveFolders* folders,
                               const ConvertWay& way);
