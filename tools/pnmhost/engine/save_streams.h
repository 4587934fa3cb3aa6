// The host context pnmhost hands the module for a save: the calling thread's own, except that
// the open of a file pnmhost already holds (an unnamed file, see output_target.h) answers with a
// stream over that file as it is, new and empty, instead of creating or emptying it. A file
// emptied at its open makes some file systems (ext4) write it out at its close, which for a batch
// of small files costs more than the save.
#pragma once

#include "abi/runtime_context.h"
#include "tools/pnmhost/files/output_target.h"

// Lives where it was initialised: the open's user value points into it.
struct SaveStreams {
    RuntimeContext context;  // what the module is handed
    StreamTable thread;      // the thread's own table, through which every call goes
    const char* heldName;    // the held file's name; null when there is none
};

// For a save to `target`, from the calling thread's own context.
void initSaveStreams(const RuntimeContext& threadContext, const OutputTarget& target, SaveStreams* streams);
