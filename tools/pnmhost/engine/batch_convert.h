// Many conversions at once: N threads, each converting one file after another as a single
// conversion does (streamed_convert.h), all calling the one loaded module, which keeps its state
// per thread.
#pragma once

#include <vector>

#include "toolkit/host/filter_entries.h"
#include "tools/pnmhost/engine/convert_file.h"
#include "tools/pnmhost/lines/exit_status.h"

// Lines on standard output (saved; none when `quiet`) and standard error (refused) in the order
// of the tasks, whatever order the threads finished in, each as soon as its file and every file
// before it are done. Fewer threads than `jobs` when the system gives no more, with a line on
// standard error saying so.
ExitStatus runBatchConvert(const FilterEntries& entries, const std::vector<ConvertTask>& tasks,
                           int jobs, bool quiet);
