// The three exported entries the host calls, each with one request record of the host's layout.
#pragma once

#include <cstdint>

#include "abi/module_export.h"

struct InfoRequest;
struct LoadRequest;
struct SaveRequest;

extern "C" {
MODULE_EXPORT std::int32_t fltInfo(InfoRequest* request);
MODULE_EXPORT std::int32_t fltLoad(LoadRequest* request);
MODULE_EXPORT std::int32_t fltSave(SaveRequest* request);
}
