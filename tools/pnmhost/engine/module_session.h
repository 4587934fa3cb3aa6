// Runs a command's work with the module loaded by file, as the toolkit loads it, and unloaded
// afterwards, which releases what the module holds for every thread.
#pragma once

#include <functional>
#include <string>

#include "toolkit/host/filter_entries.h"
#include "tools/pnmhost/lines/exit_status.h"

// ExitUsage, with the reason on standard error, when the module cannot be loaded or lacks an entry.
ExitStatus runWithModule(const std::string& modulePath,
                         const std::function<ExitStatus(const FilterEntries&)>& work);
