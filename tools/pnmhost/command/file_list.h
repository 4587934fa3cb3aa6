// The files a command works on, when they are more than a command line holds or come from find:
// "--files-from LIST" reads their names from LIST ("-": standard input), one name a line or,
// with "-0", NUL-separated as `find -print0` writes them. Every command that takes several files
// takes these two options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pnmhost/command/command_line.h"

// The longest name a list's line may hold: the system's limit on a path (PATH_MAX, counting its
// NUL, on Linux; on Windows 32767 UTF-16 units of up to three UTF-8 bytes each). A list is read
// a line at a time, and a line longer than this stops it: a source without line ends (a device,
// a stream of one byte) ends with a message instead of filling memory.
extern const std::size_t longestListedName;

enum class ListProblem {
    none,
    holdsNul,        // a NUL in a list of lines, which no name holds: a NUL-separated list without -0
    lineTooLong,     // a line longer than longestListedName
    onlySeparators,  // more than longestListedName empty lines (or names) in a row: no list
};

// A list's bytes split into names as they come, holding only the name being read. A name is its
// line as it stands, blanks included; the CR of a CR LF line end and a UTF-8 byte order mark at
// the start are dropped, as is an empty line; the last line needs no line end. With
// `nulSeparated` only a NUL ends a name, so that a name may hold any other byte.
struct ListSplitter {
    bool nulSeparated = false;
    std::string name;  // the line read so far
    std::int64_t line = 1;
    std::int64_t emptyInARow = 0;
};

// Appends the names that end within `bytes`, in their order. A problem stops the list: what
// follows it is not read.
ListProblem splitListBytes(ListSplitter* splitter, const char* bytes, std::size_t count,
                           std::vector<std::string>* names);
// The last line, which needs no line end.
ListProblem endList(ListSplitter* splitter, std::vector<std::string>* names);
// The names of a whole list's bytes.
ListProblem splitFileList(const std::string& bytes, bool nulSeparated, std::vector<std::string>* names);

// The names on the command line, then those of each --files-from list in the order given; a
// list's line "-" comes as "./-", the file of that name, never standard input. Empty when all
// could be read and each list names a file, else what is wrong, in one line: "cannot read the
// file list L: No such file or directory", "line 3 of the file list L is longer than ...".
std::string commandFiles(const CommandLine& line, std::vector<std::string>* files);
// Empty when "-" (standard input) stands once at most among `inputs`, else what is wrong: its
// bytes can be read only once.
std::string standardInputOnce(const std::vector<std::string>& inputs);
