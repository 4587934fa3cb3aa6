// The driver of fltLoad: decodes a file into the host's bitmap strip by strip. Resources are taken
// in the order work area, file, strip buffer, row buffer, and given back in the reverse order on
// every path.
#include <cstring>
#include <limits>

#include "filter/driver.h"
#include "abi/host_records.h"
#include "filter/image_size.h"
#include "filter/protocol.h"
#include "filter/work_area.h"
#include "runtime/context.h"
#include "abi/kernel.h"
#include "abi/stream_open.h"

namespace {

// The strip loop and its bracket; answers Success when every strip reached the host.
std::int32_t deliverStrips(LoadRequest* request, MessageFunction loadMessage, std::int32_t handle,
                           FilterState* state, StripRequest* strips)
{
    std::int32_t result = Success;
    std::int32_t rowsDone = 0;
    while (rowsDone < state->height) {
        strips->stripEndRow = rowsDone + state->rowsPerStrip;
        if (loadMessage(nullptr, ReadStrip, handle, strips) != Success) return BadFormat;
        const std::int32_t rowsLeft = state->height - rowsDone;
        const std::int32_t rowCount = state->rowsPerStrip < rowsLeft ? state->rowsPerStrip : rowsLeft;
        std::int32_t flags = everyStrip;
        if (rowsDone == 0) flags |= FirstStrip;
        if (state->rowsPerStrip >= rowsLeft) flags |= LastStrip;
        result = request->stripCallback(request->callbackContext, request->bitmap,
                                        strips->buffers->stripBuffer, flags, rowsDone, rowCount,
                                        request->callbackUserData);
        if (result != 1) return result;
        rowsDone += state->rowsPerStrip;
    }
    loadMessage(nullptr, EndReadStrips, handle, strips);
    return result;
}

// From the palette to the last strip, once the file is open and its header read.
std::int32_t decodeImage(LoadRequest* request, MessageFunction loadMessage, std::int32_t handle,
                         FilterState* state)
{
    if (state->rowsPerStrip <= 0) state->rowsPerStrip = 1;
    state->bytesPerLine = bytesPerLineFor(state->width, state->bitsPerPixel);
    state->imageSize = state->bytesPerLine * state->height;

    PaletteRequest palette;
    palette.state = state;
    palette.count = 0;
    if (loadMessage(nullptr, GetPalette, handle, &palette) != Success) return BadFormat;
    if (palette.count > 0) kernelSetPalette(request->bitmap, palette.entries, palette.count);

    const std::int64_t stripBytes = std::int64_t{state->bytesPerLine} * state->rowsPerStrip;
    if (stripBytes > std::numeric_limits<std::int32_t>::max()) return Failure;
    void* stripBuffer = kernelAlloc(static_cast<std::int32_t>(stripBytes));
    if (stripBuffer == nullptr) return Failure;
    // The decoder writes only a row's pixels: padding and the bits past a bitmap's width reach the
    // host as zeros, not as whatever the heap held.
    std::memset(stripBuffer, 0, static_cast<std::size_t>(stripBytes));
    void* rowBuffer = kernelAlloc(state->codecRowBytes);
    if (rowBuffer == nullptr) {
        kernelFree(stripBuffer);
        return Failure;
    }

    BufferPair buffers{stripBuffer, rowBuffer};
    StripRequest strips{state, &buffers, 0};
    loadMessage(nullptr, BeginReadStrips, handle, &strips);
    streamSeek(handle, state->headerLength, 0);
    request->bitmap->order = state->order;
    request->bitmap->rowOrder = state->rowOrder;
    const std::int32_t result = deliverStrips(request, loadMessage, handle, state, &strips);

    kernelFree(rowBuffer);
    kernelFree(stripBuffer);
    return result;
}

// The host sizes its bitmap from an earlier look at the file, and the load reads the header
// again: a file replaced in between would deliver rows of another size than the bitmap holds. A
// bitmap whose width and height are both 0 is not sized yet and takes what the file holds.
bool fitsHostBitmap(const HostBitmap& bitmap, const FilterState& state)
{
    if (bitmap.width == 0 && bitmap.height == 0) return true;
    return bitmap.width == state.width && bitmap.height == state.height;
}

}  // namespace

std::int32_t runLoadEntry(LoadRequest* request, MessageFunction loadMessage)
{
    const std::int32_t imported = importHostSettings(request->hostContext);
    FilterState state;
    std::memset(&state, 0, sizeof state);
    if (request->fileName == nullptr) return NoFileName;
    // Without the host's stream functions in force the file would be read through others.
    if (imported != 1) return Failure;
    if (request->bitmap == nullptr || request->stripCallback == nullptr ||
        request->pageOptions == nullptr) {
        return Failure;
    }

    const std::int32_t workArea = acquireWorkArea(nullptr, loadMessage, LoadWorkSize, &state);
    if (workArea != Success) return workArea;
    loadMessage(nullptr, BeginLoad, 0, &state);

    const std::int32_t handle = streamOpen(request->fileName, loadOpenFlags, loadOpenMode);
    if (handle == -1) {
        loadMessage(nullptr, EndLoad, 0, &state);
        releaseWorkArea(&state);
        return OpenFailed;
    }

    state.pageNumber = request->pageOptions->pageNumber;
    std::int32_t result = BadFormat;
    if (loadMessage(nullptr, ReadHeader, handle, &state) == Success &&
        fitsHostBitmap(*request->bitmap, state)) {
        result = decodeImage(request, loadMessage, handle, &state);
    }

    loadMessage(nullptr, EndLoad, handle, &state);
    streamClose(handle);
    releaseWorkArea(&state);
    return result;
}
