// `pnmhost check FILE...`: decodes every row of each file through fltLoad; "fine" lines on
// `out`, what went wrong and where on `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "toolkit/host/filter_entries.h"
#include "tools/pnmhost/exit_status.h"

ExitStatus runCheckCommand(const FilterEntries& entries, const std::vector<std::string>& files,
                           std::ostream& out, std::ostream& err);
ExitStatus checkMain(const std::vector<std::string>& arguments, const std::string& modulePath);
