// Saving a HostImage as a toolkit does, with the host's own conversion functions, for real images:
// the watcher hears of every strip the module has converted.
#pragma once

#include <cstdint>

#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_image.h"
#include "toolkit/host/row_watcher.h"

// The module's result unchanged.
std::int32_t hostSaveWatched(const FilterEntries& entries, const char* fileName,
                             std::int32_t formatCode, std::int32_t bitsPerPixel,
                             RuntimeContext* hostContext, HostImage* image, RowWatcher watcher);
