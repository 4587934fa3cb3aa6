#pragma once

#include <string>

// The directory of the running executable (UTF-8) with a trailing separator; "" when the system does not
// say, so that a name joined to it falls back to the current directory.
std::string executableDirectory();
