// The module as a toolkit drives it, through its entries, with the host stand-in's bitmap and
// conversion but a lean strip callback: the stand-in's own records a copy of every strip for the
// tests, which would cost more than the decode itself.
#pragma once

#include <cstdint>

#include "toolkit/host/host_image.h"

// fltInfo on a file the host opened itself, as a toolkit sizes a new image.
bool moduleDescribe(const char* path, std::int32_t* width, std::int32_t* height,
                    std::int32_t* bitsPerPixel);
// fltInfo, a bitmap allocated for the image (replacing whatever `image` held), then fltLoad.
bool moduleLoadNew(const char* path, HostImage* image);
// fltLoad alone, into a bitmap already of the file's size and depth: the module's own cost.
bool moduleLoadInto(const char* path, HostImage* image);
// fltSave of the whole bitmap at the given format and depth, through the host's conversion.
bool moduleSave(const char* path, std::int32_t formatCode, std::int32_t bitsPerPixel,
                HostImage* image);
