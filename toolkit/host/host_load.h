// Loading a file as a toolkit does: fltInfo first, on a file the host opened itself, to size the
// bitmap; then fltLoad into it.
#pragma once

#include <cstdint>

#include "abi/host_records.h"
#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_image.h"

// The module's result unchanged (OpenFailed when the host cannot open the file for fltInfo,
// Failure when the bitmap cannot be held). With a null hostContext the kernel's streams serve.
std::int32_t hostLoadImage(const FilterEntries& entries, const char* fileName,
                           RuntimeContext* hostContext, HostImage* image);

// The request a host fills to load a file into `bitmap`, the strip callback getting
// callbackContext; pageOptions must live as long as the call.
LoadRequest hostLoadRequest(const char* fileName, HostBitmap* bitmap, StripCallback stripCallback,
                            std::uintptr_t callbackContext, RuntimeContext* hostContext,
                            PageOptions* pageOptions);
