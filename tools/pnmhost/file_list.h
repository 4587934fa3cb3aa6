// The files a command works on, when they are more than a command line holds or come from find:
// "--files-from LIST" reads their names from LIST ("-": standard input), one name a line or,
// with "-0", NUL-separated as `find -print0` writes them. Every command that takes several files
// takes these two options.
#pragma once

#include <string>
#include <vector>

#include "tools/pnmhost/command_line.h"

// Appends the names that a list's bytes hold, in their order. A name is its line as it stands,
// blanks included; the CR of a CR LF line end and a UTF-8 byte order mark at the start are
// dropped, as is an empty line; the last line needs no line end. With `nulSeparated` only a NUL
// ends a name, so that a name may hold any other byte. False when a list of lines holds a NUL,
// which no name can: a NUL-separated list given without -0.
bool splitFileList(const std::string& bytes, bool nulSeparated, std::vector<std::string>* names);

// The names on the command line, then those of each --files-from list in the order given; a
// list's line "-" comes as "./-", the file of that name, never standard input. Empty when all
// could be read and each list names a file, else what is wrong, in one line.
std::string commandFiles(const CommandLine& line, std::vector<std::string>* files);
// Empty when "-" (standard input) stands once at most among `inputs`, else what is wrong: its
// bytes can be read only once.
std::string standardInputOnce(const std::vector<std::string>& inputs);
