// `pnmhost check FILE...`: decodes every row of each file through fltLoad; "fine" lines on
// standard output, what went wrong and where on standard error.
#pragma once

#include <string>
#include <vector>

#include "toolkit/host/filter_entries.h"
#include "tools/pnmhost/exit_status.h"

ExitStatus runCheckCommand(const FilterEntries& entries, const std::vector<std::string>& files);
ExitStatus checkMain(const std::vector<std::string>& arguments, const std::string& modulePath);
