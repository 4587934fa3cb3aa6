// `pnmhost info [--json] FILE...`: one line per described file on standard output, as the
// module's fltInfo describes it; refusals on standard error.
#pragma once

#include <string>
#include <vector>

#include "tools/pnmhost/lines/exit_status.h"
#include "toolkit/host/filter_entries.h"

struct InfoOptions {
    bool json;
    std::vector<std::string> files;
};

ExitStatus runInfoCommand(const FilterEntries& entries, const InfoOptions& options);
// Parses the arguments after "info", runs the command with the module and answers its status.
ExitStatus infoMain(const std::vector<std::string>& arguments, const std::string& modulePath);
