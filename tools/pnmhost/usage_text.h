// The help texts of the program and of each command, and how a usage error is reported.
#pragma once

#include <string>

#include "tools/pnmhost/exit_status.h"

extern const char programUsage[];
extern const char infoUsage[];
extern const char checkUsage[];
extern const char convertUsage[];
extern const char versionText[];

// "pnmhost: MESSAGE", a blank line and the usage on standard error; ExitUsage.
ExitStatus usageError(const std::string& message, const char* usage);
