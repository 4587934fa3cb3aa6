// Saving a HostImage as a toolkit does: one fltSave call whose request carries the host's
// conversion functions, which hand the module the image at the depth it selects.
#pragma once

#include <cstdint>

#include "abi/host_records.h"
#include "abi/runtime_context.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_image.h"

// The module's result unchanged. bitsPerPixel is the depth the file is to have; hostContext goes
// in as given.
std::int32_t hostSaveImage(const FilterEntries& entries, const char* fileName,
                           std::int32_t formatCode, std::int32_t bitsPerPixel,
                           RuntimeContext* hostContext, HostImage* image);

// The request a host fills to save `image`: its own conversion functions, the image as
// convertParam1, saveFlags 0, nothing in convertParam2.
SaveRequest hostSaveRequest(const char* fileName, std::int32_t formatCode, std::int32_t bitsPerPixel,
                            RuntimeContext* hostContext, HostImage* image);
