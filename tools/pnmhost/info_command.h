// `pnmhost info FILE...`: one line per file on `out`, as the module describes or refuses it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/pnmhost/exit_status.h"
#include "toolkit/host/filter_entries.h"

ExitStatus runInfoCommand(const FilterEntries& entries, const std::vector<std::string>& files,
                          std::ostream& out);
