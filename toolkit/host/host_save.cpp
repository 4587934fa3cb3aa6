/*
 * Builds a save request around a HostImage and passes it through the checked fltSave call. The
 * image goes in twice, as the bitmap and as convertParam1.
 */
#include "toolkit/host/host_save.h"

#include "toolkit/host/host_convert.h"
#include "toolkit/host/protocol_check.h"

SaveRequest hostSaveRequest(const char* fileName, std::int32_t formatCode, std::int32_t bitsPerPixel,
                            RuntimeContext* hostContext, HostImage* image)
{
    SaveRequest request{};
    request.fileName = fileName;
    // A null image gives a null bitmap instead of an address computed from null.
    request.bitmap = image != nullptr ? &image->record.bitmap : nullptr;
    request.bitsPerPixel = bitsPerPixel;
    request.formatCode = formatCode;
    // Only a starting value: hostCallSave expects fltSave to leave here the flags that
    // beginConvert handed out.
    request.saveFlags = 0;
    request.convertParam1 = reinterpret_cast<std::uintptr_t>(image);
    request.beginConvert = hostBeginConvert;
    request.endConvert = hostEndConvert;
    request.convertStrip = hostConvertStrip;
    request.hostContext = hostContext;
    return request;
}

std::int32_t hostSaveImage(const FilterEntries& entries, const char* fileName,
                           std::int32_t formatCode, std::int32_t bitsPerPixel,
                           RuntimeContext* hostContext, HostImage* image)
{
    SaveRequest request = hostSaveRequest(fileName, formatCode, bitsPerPixel, hostContext, image);
    return hostCallSave(entries.saveEntry, &request);
}
