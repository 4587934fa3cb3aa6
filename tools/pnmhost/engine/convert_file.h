// One conversion: IN loaded through fltLoad, OUT saved through fltSave (or as a BMP by pnmhost),
// in OUT's place only once complete (see output_target.h).
#pragma once

#include <cstdint>
#include <string>

#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/forwarding_streams.h"
#include "toolkit/host/host_image.h"
#include "tools/pnmhost/files/output_target.h"
#include "tools/pnmhost/files/pinned_input.h"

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
};

// What the system said of a save's writes: whether it refused one (a write or the close's last
// flush), and its errno (0 when it gave none); and whether the save's open failed for want of
// memory (the kernel's stream buffer), which a batch tries again as it does a load that lacked it.
struct SaveWrites {
    bool refused;
    int error;
    bool openLackedMemory = false;
};

// The module reads and writes through hostContext, whose table forwards into `counts`: the
// calling thread's own. With `progress`, a bar on standard error for a long load or save. The
// image is loaded into `bitmap`, whose storage a thread may keep from one file to the next, as
// it keeps its private `folders`. Throws nothing: what found no memory in pnmhost's own work is
// an outcome that lacked memory, with what it held given back.
ConvertOutcome convertFile(const FilterEntries& entries, const ConvertTask& task,
                           RuntimeContext* hostContext, const StreamCounts* counts, bool progress,
                           HostImage* bitmap, SaveFolders* folders);
// The same for an IN pinned already (see pinned_input.h), which is released once loaded.
ConvertOutcome convertPinnedFile(const FilterEntries& entries, const ConvertTask& task, PinnedInput* input,
                                 RuntimeContext* hostContext, const StreamCounts* counts, bool progress,
                                 HostImage* bitmap, SaveFolders* folders);
// "IN: not converted: out of memory", for an outcome whose line could not be made.
std::string lackedMemoryLine(const ConvertTask& task);

// The ends of a conversion, shared by every way of converting. A saved outcome with `note`
// beside it:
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
// What `counts` say of the writes since the save began, when it refused `failedBefore` (failed
// writes and closes together).
SaveWrites saveWritesSince(const StreamCounts& counts, std::int32_t failedBefore, std::int32_t failedOpensBefore);
std::int32_t refusedWrites(const StreamCounts& counts);
