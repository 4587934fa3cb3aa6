// `pnmhost check FILE...`: decodes every row of each file through fltLoad; "fine" lines on
// standard output, what went wrong and where on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/host/filter_entries.h"
#include "toolkit/host/watched_load.h"
#include "tools/pnmhost/lines/exit_status.h"

// What check says of one file, from what its load saw, the load having read `readPath` up to
// `endOfRead`: the "fine" line (for standard output) or the refusal (for standard error), and the
// notes beside either (for standard error): bytes a plain bitmap's load skipped, data after the
// image. Every way check comes to its answer says it through this.
struct CheckReport {
    bool fine;
    std::string line;
    std::vector<std::string> notes;
};
CheckReport checkReport(const std::string& name, const std::string& readPath, const LoadOutcome& outcome,
                        std::int64_t endOfRead);

ExitStatus runCheckCommand(const FilterEntries& entries, const std::vector<std::string>& files);
ExitStatus checkMain(const std::vector<std::string>& arguments, const std::string& modulePath);
