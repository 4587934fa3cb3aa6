// The help texts of the program and of each command, and how a usage error is reported.
#pragma once

#include <string>

#include "tools/pnmhost/lines/exit_status.h"

extern const char programUsage[];
extern const char infoUsage[];
extern const char checkUsage[];
extern const char convertUsage[];
extern const char versionText[];

// On standard error, "pnmhost: MESSAGE" and where to read more: "try 'pnmhost COMMAND --help'"
// (the program's own help for an empty command); ExitUsage.
ExitStatus usageError(const std::string& message, const std::string& command);
