// The driver of fltInfo: describes a file the host has opened, through LoadWorkSize, BeginLoad,
// ReadHeader and EndLoad. The host's records are written only after the codec read the header.
#include <cstring>

#include "filter/driver.h"
#include "abi/host_records.h"
#include "filter/image_size.h"
#include "filter/protocol.h"
#include "filter/work_area.h"
#include "runtime/context.h"

std::int32_t runInfoEntry(InfoRequest* request, MessageFunction loadMessage)
{
    // Without the host's stream functions in force, the host's handle would go to the kernel's.
    if (importHostSettings(request->hostContext) != 1) return Failure;
    if (request->fileInfo == nullptr || request->pageOptions == nullptr) return Failure;

    FilterState state;
    std::memset(&state, 0, sizeof state);
    const std::int32_t handle = request->fileHandle;
    streamSeek(handle, 0, 0);

    const std::int32_t workArea = acquireWorkArea(nullptr, loadMessage, LoadWorkSize, &state);
    if (workArea != Success) return workArea;

    loadMessage(nullptr, BeginLoad, 0, &state);
    state.pageNumber = request->pageOptions->pageNumber;
    const std::int32_t result = loadMessage(nullptr, ReadHeader, handle, &state);
    if (result == Success) {
        FileInfo* fileInfo = request->fileInfo;
        fileInfo->formatCode = state.formatCode;
        fileInfo->width = state.width;
        fileInfo->height = state.height;
        fileInfo->bitsPerPixel = state.bitsPerPixel;
        fileInfo->pageCount = state.pageCount;
        request->pageOptions->pageNumber = state.pageNumber;
        fileInfo->pageNumber = state.pageNumber;
        fileInfo->order = state.order;
        fileInfo->rowOrder = state.rowOrder;
        state.imageSize = bytesPerLineFor(state.width, state.bitsPerPixel) * state.height;
        fileInfo->imageSize = state.imageSize;
        if (state.infoText[0] != '\0') {
            state.infoText[infoTextSize - 1] = '\0';
            std::memcpy(fileInfo->infoText, state.infoText, std::strlen(state.infoText) + 1);
        }
    }
    loadMessage(nullptr, EndLoad, handle, &state);

    releaseWorkArea(&state);
    return result;
}
