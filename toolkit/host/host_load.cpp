#include "toolkit/host/host_load.h"

#include "filter/host_records.h"
#include "filter/protocol.h"
#include "toolkit/host/host_describe.h"

std::int32_t hostLoadImage(const FilterEntries& entries, const char* fileName,
                           RuntimeContext* hostContext, HostImage* image)
{
    FileInfo fileInfo{};
    const std::int32_t described = hostDescribeFile(entries, fileName, hostContext, &fileInfo);
    if (described != Success) return described;

    if (!allocateHostImage(image, fileInfo.width, fileInfo.height, fileInfo.bitsPerPixel)) {
        return Failure;
    }
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    LoadRequest load{};
    load.fileName = fileName;
    load.bitmap = &image->record.bitmap;
    load.stripCallback = hostStripCallback;
    load.callbackContext = reinterpret_cast<std::uintptr_t>(image);
    load.hostContext = hostContext;
    load.pageOptions = &pageOptions;
    return entries.loadEntry(&load);
}
