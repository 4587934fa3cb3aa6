#include "bench/module_runs.h"

#include <algorithm>
#include <cstring>

#include "filter/entries.h"
#include "filter/host_records.h"
#include "filter/protocol.h"
#include "runtime/kernel.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/filter_entries.h"
#include "toolkit/host/host_save.h"

namespace {

constexpr FilterEntries linkedEntries{fltInfo, fltLoad, fltSave};

// Each strip's rows, consecutive in the bitmap's storage, copied in one go; nothing recorded.
std::int32_t copyStrip(std::uintptr_t callbackContext, HostBitmap* bitmap, void* stripBuffer,
                       std::int32_t, std::int32_t firstRow, std::int32_t rowCount, std::uintptr_t)
{
    auto* image = reinterpret_cast<HostImage*>(callbackContext);
    const std::int32_t first = std::max(firstRow, 0);
    const std::int32_t end = std::min(firstRow + rowCount, bitmap->height);
    if (end <= first || image->bytesPerLine == 0) return 1;
    const auto stride = static_cast<std::size_t>(image->bytesPerLine);
    std::memcpy(image->pixels.data() + static_cast<std::size_t>(first) * stride,
                static_cast<const std::uint8_t*>(stripBuffer) + static_cast<std::size_t>(first - firstRow) * stride,
                static_cast<std::size_t>(end - first) * stride);
    return 1;
}

}  // namespace

bool moduleDescribe(const char* path, std::int32_t* width, std::int32_t* height,
                    std::int32_t* bitsPerPixel)
{
    FileInfo fileInfo{};
    const FilterEntries entries{fltInfo, fltLoad, fltSave};
    if (hostDescribeFile(entries, path, nullptr, &fileInfo) != Success) return false;
    *width = fileInfo.width;
    *height = fileInfo.height;
    *bitsPerPixel = fileInfo.bitsPerPixel;
    return true;
}

bool moduleLoadInto(const char* path, HostImage* image)
{
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    LoadRequest load{};
    load.fileName = path;
    load.bitmap = &image->record.bitmap;
    load.stripCallback = copyStrip;
    load.callbackContext = reinterpret_cast<std::uintptr_t>(image);
    load.pageOptions = &pageOptions;
    return fltLoad(&load) == Success;
}

bool moduleLoadNew(const char* path, HostImage* image)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    if (!moduleDescribe(path, &width, &height, &bitsPerPixel)) return false;
    // A new image gets new storage, as a toolkit's new bitmap does.
    std::vector<std::uint8_t>().swap(image->pixels);
    if (!allocateHostImage(image, width, height, bitsPerPixel)) return false;
    return moduleLoadInto(path, image);
}

bool moduleSave(const char* path, std::int32_t formatCode, std::int32_t bitsPerPixel,
                HostImage* image)
{
    return hostSaveImage(linkedEntries, path, formatCode, bitsPerPixel, nullptr, image) == Success;
}
