// `pnmhost info [--json] FILE...`: one line per described file on `out`, as the module's fltInfo
// describes it; refusals on `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/pnmhost/exit_status.h"
#include "toolkit/host/filter_entries.h"

struct InfoOptions {
    bool json;
    std::vector<std::string> files;
};

ExitStatus runInfoCommand(const FilterEntries& entries, const InfoOptions& options,
                          std::ostream& out, std::ostream& err);
// Parses the arguments after "info", runs the command with the module and answers its status.
ExitStatus infoMain(const std::vector<std::string>& arguments, const std::string& modulePath);
