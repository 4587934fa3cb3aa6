// What a load of IN is certain to give from IN's header and size alone, so that pnmhost need not
// run the module's pass, nor let it reserve its buffers, to know it: rows of no pixels (a width
// or a height of 0) all arrive and take no byte; a raster that the bytes after the header cannot
// hold fails where they run out. The answer comes as the pass's own LoadOutcome, which
// loadProblemLine and check's "fine" line read, so both ways say the same.
#pragma once

#include <cstdint>
#include <string>

#include "abi/host_records.h"
#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/watched_load.h"

struct CertainLoad {
    bool certain;          // false: only the pass can tell
    LoadOutcome outcome;   // as hostLoadWatched would give it
    std::int64_t readEnd;  // after a certain success: where the load leaves the file
};

// After fltInfo described the file `readPath` names (the bytes the module reads) as `info`.
CertainLoad certainLoadOf(const std::string& readPath, const FileInfo& info);
// The same before any description: fltInfo is asked (through `hostContext`) only when the
// header and the size promise a certain answer; a header it refuses is that answer.
CertainLoad certainLoad(const FilterEntries& entries, const std::string& readPath, RuntimeContext* hostContext);
