/*
 * Runs the module's entries through the host helpers and turns each status into a bool. For a new
 * image, moduleDescribe supplies the size and depth, allocateHostImage makes matching storage, and
 * moduleLoadInto decodes into it strip by strip through copyStrip. moduleLoadInto allocates no
 * bitmap itself, so a direct caller must bring an image that already fits the file.
 */
#include "bench/module_runs.h"

#include "abi/entries.h"
#include "abi/host_records.h"
#include "abi/filter_codes.h"
#include "abi/kernel.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_load.h"
#include "toolkit/host/host_save.h"
#include "toolkit/host/protocol_check.h"

namespace {

constexpr FilterEntries linkedEntries{fltInfo, fltLoad, fltSave};

// Each strip copied into the bitmap's rows; nothing recorded, unlike the test host's callback.
std::int32_t copyStrip(std::uintptr_t callbackContext, HostBitmap*, void* stripBuffer, std::int32_t,
                       std::int32_t firstRow, std::int32_t rowCount, std::uintptr_t)
{
    // The context is the HostImage address that moduleLoadInto passes in its request; the two
    // casts must stay in step.
    copyStripIntoImage(reinterpret_cast<HostImage*>(callbackContext), stripBuffer, firstRow, rowCount);
    // Any answer other than 1 would end the load.
    return 1;
}

}  // namespace

bool moduleDescribe(const char* path, std::int32_t* width, std::int32_t* height,
                    std::int32_t* bitsPerPixel)
{
    FileInfo fileInfo{};
    // On failure the three outputs are left as they were.
    if (hostDescribeFile(linkedEntries, path, nullptr, &fileInfo) != Success) return false;
    *width = fileInfo.width;
    *height = fileInfo.height;
    *bitsPerPixel = fileInfo.bitsPerPixel;
    return true;
}

bool moduleLoadInto(const char* path, HostImage* image)
{
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    LoadRequest load = hostLoadRequest(path, &image->record.bitmap, copyStrip,
                                       reinterpret_cast<std::uintptr_t>(image), nullptr, &pageOptions);
    return hostCallLoad(fltLoad, &load) == Success;
}

bool moduleLoadNew(const char* path, HostImage* image)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    // A failed describe returns before the image is touched; a load that fails later has already
    // given up the old bitmap.
    if (!moduleDescribe(path, &width, &height, &bitsPerPixel)) return false;
    // A new image gets new storage, as a toolkit's new bitmap does.
    if (!allocateHostImage(image, width, height, bitsPerPixel)) return false;
    return moduleLoadInto(path, image);
}

bool moduleSave(const char* path, std::int32_t formatCode, std::int32_t bitsPerPixel,
                HostImage* image)
{
    return hostSaveImage(linkedEntries, path, formatCode, bitsPerPixel, nullptr, image) == Success;
}
