// `pnmhost convert`: one file (IN OUT), or many into a directory on several threads.
#pragma once

#include <string>
#include <vector>

#include "tools/pnmhost/lines/exit_status.h"

ExitStatus convertMain(const std::vector<std::string>& arguments, const std::string& modulePath);
