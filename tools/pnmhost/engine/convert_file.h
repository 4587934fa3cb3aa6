// What one conversion is asked and what it answers, and the steps at its ends that every way of
// converting shares: the outcome's lines, and the end of a save (OUT in its place only once
// complete, see output_target.h). The conversion itself is streamed_convert.h's.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/host/forwarding_streams.h"
#include "tools/pnmhost/files/output_target.h"

struct ConvertTask {
    std::string in;
    std::string out;
    std::int32_t to;  // a format code, or 0: as OUT's name or IN asks
    bool ascii;
    bool scaleLevels;  // levels below 255 scaled to 0..255 between the load and the save
};

struct ConvertOutcome {
    bool saved;
    // Success: "IN: saved as OUT (P5, 4 x 2, 8 bits per pixel)"; else the refusal line. Empty
    // when even the line found no memory: lackedMemoryLine makes it later.
    std::string line;
    // It failed for want of memory (in pnmhost, the host, the kernel or the module's buffers):
    // with less going on at once it may work.
    bool lackedMemory = false;
    // Beside a saved line, on standard error: levels kept raw that the save shows darker.
    std::string note = {};
    // The system refused the save a thread of its own: the rows went through a temporary file,
    // loaded and then saved on the one thread.
    bool oneThread = false;
};

// What the system said of a save's writes: whether it refused one (a write or the close's last
// flush), and its errno (0 when it gave none); and whether the save's open failed for want of
// memory (the kernel's stream buffer), which a batch tries again as it does a load that lacked it.
struct SaveWrites {
    bool refused;
    int error;
    bool openLackedMemory = false;
};

// "IN: not converted: out of memory", for an outcome whose line could not be made.
std::string lackedMemoryLine(const ConvertTask& task);

// A saved outcome with `note` beside it:
ConvertOutcome withNote(ConvertOutcome outcome, const std::string& note);
// OUT refused before any save:
ConvertOutcome notSavedOutcome(const ConvertTask& task, const std::string& reason);
// After the save's answer `result` and what the system said of its writes: the complete file in
// OUT's place, "IN: saved as OUT (P5, 4 x 2, 8 bits per pixel)"; or, when the save failed or
// cannot take OUT's place, what this run made for it removed and the refusal. A refused write
// fails the save whatever the module answered (its header's failure is a Failure), and is said
// with the system's reason: "OUT: not saved: WriteFailed (No space left on device)". Any other
// Failure lacked memory.
ConvertOutcome endConversion(const ConvertTask& task, OutputTarget* target, std::int32_t result,
                             const SaveWrites& writes, const char* variant, std::int32_t width,
                             std::int32_t height, std::int32_t bitsPerPixel);
// What `counts`, a save's own from its start, say of its writes.
SaveWrites saveWritesOf(const StreamCounts& counts);
