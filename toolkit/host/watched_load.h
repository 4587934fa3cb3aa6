// Loading a file as a toolkit does (fltInfo on a file the host opened, then fltLoad), for real
// images rather than tests: the strips go straight into the pixels with no copies kept, and the
// host learns how many rows arrived, which tells a broken header from a broken raster when fltLoad
// answers the same for both.
#pragma once

#include <cstdint>

#include "abi/host_records.h"
#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/row_watcher.h"

struct LoadOutcome {
    // fltInfo's answer; OpenFailed when the host could not open the file itself, Failure when the
    // image cannot be held.
    std::int32_t infoResult;
    std::int32_t loadResult;  // fltLoad's answer; 0 when fltLoad was not called
    FileInfo info;            // as fltInfo described the file
    std::int32_t rowsReceived;
    // The file fltLoad read was not the one fltInfo described: the rows did not fit the bitmap
    // made for it, or the file describes itself otherwise now.
    bool changedWhileRead;
    bool readFailed;  // the system refused a read (set by a caller that counts its streams)
    // An open failed for want of memory (set as readFailed is).
    bool openLackedMemory;
};

// With a null image the rows are decoded and counted but not kept. Success only when both
// entries succeeded.
LoadOutcome hostLoadWatched(const FilterEntries& entries, const char* fileName,
                            RuntimeContext* hostContext, HostImage* image, RowWatcher watcher);
bool loadSucceeded(const LoadOutcome& outcome);

// Whether a strip is still of the image fltInfo described, asked of every strip before any of its
// rows is copied: the bitmap of the same size, with a palette exactly where the depth has one (1
// and 8 bits), and a strip buffer (a block the module took from the kernel) that holds rowCount
// of the host's rows at the described depth. Rows of another depth would not fit the host's rows;
// a file rewritten to a smaller depth of the same palette and size shows only in the buffer,
// which the host would read past. A buffer the kernel does not know as a live block is refused.
bool stripFitsDescription(const HostBitmap& bitmap, const FileInfo& info, const void* stripBuffer,
                          std::int32_t rowCount);
// After a load that failed before its first row: whether fltInfo now describes the file
// otherwise than `before`, which tells a file changed under the load from one that is broken.
bool describedOtherwise(const FilterEntries& entries, const char* fileName, RuntimeContext* hostContext,
                        const FileInfo& before);
