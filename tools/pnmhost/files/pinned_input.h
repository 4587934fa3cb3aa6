// IN held still while the module describes and loads it: fltInfo and fltLoad each open the file,
// and between the two opens the name could come to mean another file (a rename over it) or, for
// a pipe, nothing more to read. So IN is opened once, and the module is handed a name for that
// same open file. Anything that is not a regular file (a pipe, a FIFO, a terminal, a device) is
// first copied once, as far as the command needs it, and the copy is what the module reads; so is
// standard input, for an IN of "-". The copy is an unnamed file among the temporary files where
// the system has them, else a file in a private folder there.
#pragma once

#include <string>

#include "tools/pnmhost/system/system_files.h"

struct PinnedInput {
    std::string name;      // as the user gave it, for messages
    std::string loadName;  // what the module opens: the same file, or the private copy
    int file;              // IN or its unnamed copy, held open until released; -1 when not open
    std::string copyFolder;  // the private folder of a named copy, where it has one
    bool namedCopy = false;  // loadName is a copy of this run's own, to be removed
};

// What a command reads of IN, which bounds a copy: a copy stops as soon as its header shows no
// image the module reads, and for a command that reads the header only, at the header's end.
enum class InputNeed { wholeFile, headerOnly };

// Empty when IN is pinned; else why it cannot be read, as the system says it ("No such file or
// directory"). A pinned input must be released, refused or not.
std::string pinInput(const std::string& name, PinnedInput* input, InputNeed need = InputNeed::wholeFile);
// "a.pgm: cannot open: OpenFailed (No such file or directory)"
std::string inputRefusalLine(const std::string& name, const std::string& reason);
void releaseInput(PinnedInput* input);
// What IN is (the held file, or standard input itself rather than its copy), so that a save
// never writes into it. False when it cannot be found.
bool pinnedInputStatus(const PinnedInput& input, FileStatus* status);
