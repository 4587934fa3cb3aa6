// Many conversions at once: N threads, each with its own host context and stream table, all
// calling the one loaded module, which keeps its state per thread.
#pragma once

#include <ostream>
#include <vector>

#include "toolkit/host/filter_entries.h"
#include "tools/pnmhost/convert_file.h"
#include "tools/pnmhost/exit_status.h"

// Lines on `out` (saved) and `err` (refused) in the order of the tasks, whatever order the
// threads finished in.
ExitStatus runBatchConvert(const FilterEntries& entries, const std::vector<ConvertTask>& tasks,
                           int jobs, std::ostream& out, std::ostream& err);
