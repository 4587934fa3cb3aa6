#include "toolkit/host/host_load.h"

#include "filter/host_records.h"
#include "filter/protocol.h"
#include "runtime/kernel.h"

namespace {

// The host's own table when it has one, else the kernel's default streams.
StreamTable hostTable(const RuntimeContext* hostContext)
{
    if (hostContext != nullptr) return hostContext->streams;
    return StreamTable{kernelOpen, kernelRead, kernelWrite, kernelSeek, kernelClose, 0, 0, 0, 0, 0};
}

}  // namespace

std::int32_t hostLoadImage(const FilterEntries& entries, const char* fileName,
                           RuntimeContext* hostContext, HostImage* image)
{
    const StreamTable table = hostTable(hostContext);
    const std::int32_t handle = table.openFunction(fileName, 0, 0x100, table.openUserValue);
    if (handle == -1) return OpenFailed;
    FileInfo fileInfo{};
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    InfoRequest info{};
    info.fileHandle = handle;
    info.fileInfo = &fileInfo;
    info.hostContext = hostContext;
    info.pageOptions = &pageOptions;
    const std::int32_t described = entries.infoEntry(&info);
    table.closeFunction(handle, table.closeUserValue);
    if (described != Success) return described;

    if (!allocateHostImage(image, fileInfo.width, fileInfo.height, fileInfo.bitsPerPixel)) {
        return Failure;
    }
    LoadRequest load{};
    load.fileName = fileName;
    load.bitmap = &image->record.bitmap;
    load.stripCallback = hostStripCallback;
    load.callbackContext = reinterpret_cast<std::uintptr_t>(image);
    load.hostContext = hostContext;
    load.pageOptions = &pageOptions;
    return entries.loadEntry(&load);
}
