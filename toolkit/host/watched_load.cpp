#include "toolkit/host/watched_load.h"

#include <cstring>

#include "filter/protocol.h"
#include "runtime/kernel.h"

namespace {

struct RowLoad {
    HostImage* image;  // null: count only
    std::int32_t rowsReceived;
    RowWatcher watcher;
};

std::int32_t storeStrip(std::uintptr_t callbackContext, HostBitmap* bitmap, void* stripBuffer,
                        std::int32_t, std::int32_t firstRow, std::int32_t rowCount, std::uintptr_t)
{
    auto* load = reinterpret_cast<RowLoad*>(callbackContext);
    HostImage* image = load->image;
    if (image != nullptr && image->bytesPerLine > 0) {
        const auto* strip = static_cast<const std::uint8_t*>(stripBuffer);
        for (std::int32_t i = 0; i < rowCount; ++i) {
            const std::int32_t row = firstRow + i;
            if (row < 0 || row >= bitmap->height) continue;
            std::memcpy(image->pixels.data() + static_cast<std::size_t>(row) * image->bytesPerLine,
                        strip + static_cast<std::size_t>(i) * image->bytesPerLine,
                        static_cast<std::size_t>(image->bytesPerLine));
        }
    }
    load->rowsReceived += rowCount;
    tellRowsDone(load->watcher, load->rowsReceived, bitmap->height);
    return 1;
}

// The table the module will read through, so that fltInfo sees the handle it would open itself.
StreamTable tableOf(const RuntimeContext* hostContext)
{
    if (hostContext != nullptr) return hostContext->streams;
    return StreamTable{kernelOpen, kernelRead, kernelWrite, kernelSeek, kernelClose, 0, 0, 0, 0, 0};
}

}  // namespace

LoadOutcome hostLoadWatched(const FilterEntries& entries, const char* fileName,
                            RuntimeContext* hostContext, HostImage* image, RowWatcher watcher)
{
    LoadOutcome outcome{};
    const StreamTable table = tableOf(hostContext);
    const std::int32_t handle = table.openFunction(fileName, 0, 0x100, table.openUserValue);
    if (handle == -1) {
        outcome.infoResult = OpenFailed;
        return outcome;
    }
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    InfoRequest info{};
    info.fileHandle = handle;
    info.fileInfo = &outcome.info;
    info.hostContext = hostContext;
    info.pageOptions = &pageOptions;
    outcome.infoResult = entries.infoEntry(&info);
    table.closeFunction(handle, table.closeUserValue);
    if (outcome.infoResult != Success) return outcome;

    // Checking needs the bitmap record only; its palette lives in the kernel record.
    KernelBitmap countedOnly{};
    KernelBitmap* record = &countedOnly;
    if (image != nullptr) {
        if (!allocateHostImage(image, outcome.info.width, outcome.info.height,
                               outcome.info.bitsPerPixel)) {
            outcome.infoResult = Failure;
            return outcome;
        }
        record = &image->record;
    } else {
        countedOnly.bitmap.width = outcome.info.width;
        countedOnly.bitmap.height = outcome.info.height;
        countedOnly.bitmap.rowOrder = 1;
    }
    RowLoad load{image, 0, watcher};
    LoadRequest request{};
    request.fileName = fileName;
    request.bitmap = &record->bitmap;
    request.stripCallback = storeStrip;
    request.callbackContext = reinterpret_cast<std::uintptr_t>(&load);
    request.hostContext = hostContext;
    request.pageOptions = &pageOptions;
    outcome.loadResult = entries.loadEntry(&request);
    outcome.rowsReceived = load.rowsReceived;
    return outcome;
}

bool loadSucceeded(const LoadOutcome& outcome)
{
    return outcome.infoResult == Success && outcome.loadResult == Success;
}
