/*
 * Loads page 1 of a file in two calls to the module: the first describes the file, which gives the
 * size to allocate, and the second delivers the pixels through hostStripCallback. Either step's
 * failure ends the load with its result.
 */
#include "toolkit/host/host_load.h"

#include "abi/host_records.h"
#include "abi/filter_codes.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/protocol_check.h"

LoadRequest hostLoadRequest(const char* fileName, HostBitmap* bitmap, StripCallback stripCallback,
                            std::uintptr_t callbackContext, RuntimeContext* hostContext,
                            PageOptions* pageOptions)
{
    LoadRequest request{};
    request.fileName = fileName;
    request.bitmap = bitmap;
    request.stripCallback = stripCallback;
    request.callbackContext = callbackContext;
    request.hostContext = hostContext;
    request.pageOptions = pageOptions;
    return request;
}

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
    // The image travels as callbackContext, which hostStripCallback casts back to a HostImage. The
    // request also points into image and at the local pageOptions, so both must outlast
    // hostCallLoad.
    LoadRequest load = hostLoadRequest(fileName, &image->record.bitmap, hostStripCallback,
                                       reinterpret_cast<std::uintptr_t>(image), hostContext,
                                       &pageOptions);
    return hostCallLoad(entries.loadEntry, &load);
}
