// Where a save of OUT goes and how it takes OUT's place. A regular OUT (new or old) is replaced
// whole and at once: the module writes into a private folder beside it, and the complete file is
// renamed over OUT, with OUT's old permission bits (and, for root, its owner and group). A link
// is followed: its target is replaced and the link stays. A device, FIFO or socket is never
// renamed over: the complete save is copied into it, since the module's save seeks back to
// finish a pixmap's header, which a pipe cannot.
#pragma once

#include <string>

struct OutputTarget {
    std::string path;      // the file replaced: OUT, or the file OUT's links lead to
    bool direct;           // a device, FIFO or socket: the save is copied into `path` itself
    std::string folder;    // the private folder: beside `path`, or for a direct one with the temporary files
    std::string savePath;  // the name the module saves to
    bool keepsOld;         // a regular file stood at `path`: its mode and owner carry over
    unsigned mode;
    unsigned owner;
    unsigned group;
};

// Empty when the save may go ahead; else why OUT cannot be written ("folder d does not exist").
std::string prepareOutput(const std::string& out, OutputTarget* target);
// Puts the complete save in OUT's place. Empty on success; else why not, with the new file gone.
std::string commitOutput(OutputTarget* target);
// After a failed save: removes what this run made for it, and nothing else.
void abandonOutput(OutputTarget* target);
