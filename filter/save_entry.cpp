// The driver of fltSave: has the host convert its bitmap strip by strip into the depth the codec
// selected, and the codec encode each strip into the file. Resources are taken in the order work
// area, the BeginSave/EndSave bracket, row buffer, conversion, file, and given back in the reverse
// order.
#include <cstring>

#include "filter/driver.h"
#include "abi/host_records.h"
#include "filter/image_size.h"
#include "filter/protocol.h"
#include "filter/work_area.h"
#include "runtime/context.h"
#include "abi/kernel.h"
#include "abi/stream_open.h"

namespace {

// What the host's conversion functions lend out and get back.
struct Conversion {
    std::uintptr_t convertContext;
    std::uint32_t convertFlags;
    void* stripBuffer;
    std::uintptr_t extraData;
};

// The strips, bracketed by BeginWriteStrips and EndWriteStrips; Success when every strip was
// converted and written.
std::int32_t writeStrips(SaveRequest* request, MessageFunction saveMessage, std::int32_t handle,
                         FilterState* state, Conversion* conversion, StripRequest* strips)
{
    saveMessage(request, BeginWriteStrips, handle, strips);
    for (std::int32_t row = 0; row < state->height; row += state->rowsPerStrip) {
        strips->stripEndRow = row + state->rowsPerStrip;
        // The file's rows go out top row first; a bitmap that stores its bottom row first is
        // asked for its stored rows from the last back.
        HostBitmap* bitmap = request->bitmap;
        const std::int32_t storedRow = bitmap->rowOrder == bottomRowFirst ? bitmap->height - 1 - row : row;
        std::int32_t result = request->convertStrip(request->bitmap, conversion->convertContext,
                                                    conversion->stripBuffer, storedRow,
                                                    state->rowsPerStrip, conversion->convertFlags,
                                                    request->convertParam1, request->convertParam2,
                                                    conversion->extraData);
        if (result != Success) return result;
        result = saveMessage(request, WriteStrip, handle, strips);
        if (result != Success) return result;
    }
    saveMessage(request, EndWriteStrips, handle, strips);
    return Success;
}

// From the header to the last byte, once the file is open. Sends EndSave itself after a complete
// save, with the file's handle, before the file is closed, and says so in `endSaveSent`.
std::int32_t writeFile(SaveRequest* request, MessageFunction saveMessage, std::int32_t handle,
                       FilterState* state, Conversion* conversion, void* rowBuffer,
                       std::int32_t extraDataFirst, bool* endSaveSent)
{
    if (saveMessage(request, WriteHeader, handle, state) != Success) return Failure;
    ExtraDataRequest extra{state, conversion->extraData};
    std::int32_t result = Success;
    if (extraDataFirst != 0) {
        result = saveMessage(request, SaveExtraData, handle, &extra);
        if (result != Success) return result;
    }
    BufferPair buffers{conversion->stripBuffer, rowBuffer};
    StripRequest strips{state, &buffers, 0};
    result = writeStrips(request, saveMessage, handle, state, conversion, &strips);
    if (result == Success && extraDataFirst == 0) result = saveMessage(request, SaveExtraData, handle, &extra);
    if (result == Success) {
        saveMessage(request, EndSave, handle, state);
        *endSaveSent = true;
    }
    return result;
}

// The host's conversion around the open file.
std::int32_t convertAndWrite(SaveRequest* request, MessageFunction saveMessage, FilterState* state,
                             void* rowBuffer, std::int32_t extraDataFirst, bool* endSaveSent)
{
    request->saveFlags |= static_cast<std::uint32_t>(state->extraSaveFlags);
    Conversion conversion{0, request->saveFlags, nullptr, 0};
    std::int32_t result = request->beginConvert(request->bitmap, &conversion.convertContext,
                                                state->bitsPerPixel, &conversion.convertFlags,
                                                &conversion.stripBuffer, state->rowsPerStrip,
                                                request->convertParam1, request->convertParam2,
                                                &conversion.extraData);
    request->saveFlags = conversion.convertFlags;
    if (result == Success) {
        const std::int32_t handle = streamOpen(request->fileName, saveOpenFlags, saveOpenMode);
        if (handle == -1) {
            result = OpenFailed;
        } else {
            result = writeFile(request, saveMessage, handle, state, &conversion, rowBuffer,
                               extraDataFirst, endSaveSent);
            // A stream may hold the last bytes until its close: a close that fails has lost
            // them, and the file is not what was saved.
            if (streamClose(handle) < 0 && result == Success) result = WriteFailed;
        }
    }
    request->endConvert(request->bitmap, &conversion.convertContext, &conversion.convertFlags,
                        &conversion.stripBuffer, &conversion.extraData);
    return result;
}

}  // namespace

std::int32_t runSaveEntry(SaveRequest* request, MessageFunction saveMessage)
{
    const std::int32_t imported = importHostSettings(request->hostContext);
    FilterState state;
    std::memset(&state, 0, sizeof state);
    if (request->fileName == nullptr) return NoFileName;
    // Without the host's stream functions in force the file would be written through others.
    if (imported != 1) return Failure;
    if (request->bitmap == nullptr || request->beginConvert == nullptr ||
        request->convertStrip == nullptr || request->endConvert == nullptr) {
        return Failure;
    }

    const std::int32_t workArea = acquireWorkArea(request, saveMessage, SaveWorkSize, &state);
    if (workArea != Success) return workArea;
    saveMessage(request, BeginSave, 0, &state);
    std::int32_t extraDataFirst = 0;
    saveMessage(request, ExtraDataFirst, 0, &extraDataFirst);

    SaveSelectRequest select{&state, request};
    bool endSaveSent = false;
    std::int32_t result = saveMessage(request, SelectSaveFormat, 0, &select);
    if (result == Success) {
        state.bytesPerLine = bytesPerLineFor(state.width, state.bitsPerPixel);
        state.imageSize = state.bytesPerLine * state.height;
        if (state.rowsPerStrip <= 0) state.rowsPerStrip = 1;
        void* rowBuffer = kernelAlloc(state.codecRowBytes);
        if (rowBuffer == nullptr) {
            result = Failure;
        } else {
            result = convertAndWrite(request, saveMessage, &state, rowBuffer, extraDataFirst,
                                     &endSaveSent);
            kernelFree(rowBuffer);
        }
    }
    // Exactly once: a save whose file failed only at its close had its EndSave already.
    if (!endSaveSent) saveMessage(request, EndSave, 0, &state);

    releaseWorkArea(&state);
    return result;
}
