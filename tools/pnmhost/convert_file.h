// One conversion: IN loaded through fltLoad, OUT saved through fltSave (or as a BMP by pnmhost),
// in OUT's place only once complete (see output_target.h).
#pragma once

#include <cstdint>
#include <string>

#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/forwarding_streams.h"
#include "toolkit/host/host_image.h"
#include "tools/pnmhost/output_target.h"

struct ConvertTask {
    std::string in;
    std::string out;
    std::int32_t to;  // a format code, or 0: as OUT's name or IN asks
    bool ascii;
    bool scaleLevels;  // levels below 255 scaled to 0..255 between the load and the save
};

struct ConvertOutcome {
    bool saved;
    // Success: "IN: saved as OUT (P5, 4 x 2, 8 bits per pixel)"; else the refusal line.
    std::string line;
    // Beside a saved line, on standard error: levels kept raw that the save shows darker.
    std::string note = {};
};

// The module reads and writes through hostContext, whose table forwards into `counts`: the
// calling thread's own. With `progress`, a bar on standard error for a long load or save. The
// image is loaded into `bitmap`, whose storage a thread may keep from one file to the next, as
// it keeps its private `folders`.
ConvertOutcome convertFile(const FilterEntries& entries, const ConvertTask& task,
                           RuntimeContext* hostContext, const StreamCounts* counts, bool progress,
                           HostImage* bitmap, SaveFolders* folders);

// The ends of a conversion, shared by every way of converting. A saved outcome with `note`
// beside it:
ConvertOutcome withNote(ConvertOutcome outcome, const std::string& note);
// OUT refused before any save:
ConvertOutcome notSavedOutcome(const ConvertTask& task, const std::string& reason);
// After the save's answer `result`: the complete file in OUT's place, "IN: saved as OUT (P5,
// 4 x 2, 8 bits per pixel)"; or, when the save failed or cannot take OUT's place, what this run
// made for it removed and the refusal.
ConvertOutcome endConversion(const ConvertTask& task, OutputTarget* target, std::int32_t result,
                             const char* variant, std::int32_t width, std::int32_t height,
                             std::int32_t bitsPerPixel);
