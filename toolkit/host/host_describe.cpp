/*
 * Asks the filter module's info entry about page 1 of a file, either on a handle the caller owns
 * or on one opened and closed here; both ways end in the same request, sent through hostCallInfo.
 */
#include "toolkit/host/host_describe.h"

#include "abi/filter_codes.h"
#include "abi/kernel.h"
#include "abi/stream_open.h"
#include "toolkit/host/protocol_check.h"

StreamTable hostStreamTable(const RuntimeContext* hostContext)
{
    if (hostContext != nullptr) return hostContext->streams;
    return StreamTable{kernelOpen, kernelRead, kernelWrite, kernelSeek, kernelClose, 0, 0, 0, 0, 0};
}

std::int32_t hostDescribeOpenFile(const FilterEntries& entries, std::int32_t handle,
                                  RuntimeContext* hostContext, FileInfo* fileInfo)
{
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    InfoRequest request{};
    request.fileHandle = handle;
    request.fileInfo = fileInfo;
    request.hostContext = hostContext;
    request.pageOptions = &pageOptions;
    return hostCallInfo(entries.infoEntry, &request);
}

std::int32_t hostDescribeFile(const FilterEntries& entries, const char* fileName,
                              RuntimeContext* hostContext, FileInfo* fileInfo)
{
    const StreamTable table = hostStreamTable(hostContext);
    const std::int32_t handle = table.openFunction(fileName, loadOpenFlags, loadOpenMode, table.openUserValue);
    // With -1 there is no handle, so returning here skips both the module call and the close.
    if (handle == -1) return OpenFailed;
    const std::int32_t result = hostDescribeOpenFile(entries, handle, hostContext, fileInfo);
    // The table that opened the handle also closes it, whatever the module answered.
    table.closeFunction(handle, table.closeUserValue);
    return result;
}
