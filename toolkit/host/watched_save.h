// Saving as a toolkit does, with the host's own conversion functions, for real images whose rows
// need not be held whole: the rows come from a row source the caller gives (host_convert.h), the
// module's convertStrip is the host's conversion of them, and the watcher hears of every strip the
// module has converted. The caller's rows reach the module through the host alone: nothing of the
// caller's runs between the module's call and the host's conversion.
#pragma once

#include <cstdint>

#include "toolkit/host/filter_entries.h"
#include "abi/runtime_context.h"
#include "toolkit/host/host_convert.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/row_watcher.h"

// `saveEntry` (the module's fltSave) called through the host's protocol checks, its answer
// unchanged. `format` gives the image's record, depth and stride and holds no pixels: the stored
// rows come from `rows`, which are asked for in the order the save asks for them.
std::int32_t hostSaveWatched(SaveEntryFunction saveEntry, const char* fileName, std::int32_t formatCode,
                             std::int32_t bitsPerPixel, RuntimeContext* hostContext, HostImage* format,
                             RowSource rows, RowWatcher watcher);
