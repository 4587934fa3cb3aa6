/*
 * Loads a file in two steps and notices when it changes between them. hostLoadWatched describes
 * the file, sizes a bitmap from the answer and starts the load with storeStrip as the callback.
 * The two share a RowLoad: storeStrip checks a strip against the description, copies it if there
 * is an image, counts its rows and tells the watcher. Once the load has returned, the counts and
 * the refusal flag go into the outcome.
 */
#include "toolkit/host/watched_load.h"

#include "abi/filter_codes.h"
#include "abi/host_bitmap.h"
#include "toolkit/host/host_describe.h"
#include "toolkit/host/host_load.h"
#include "toolkit/host/protocol_check.h"
#include "toolkit/kernel/imgkernel.h"

namespace {

// Lives on hostLoadWatched's stack for one load and reaches storeStrip as an integer in
// callbackContext.
struct RowLoad {
    HostImage* image;  // null: count only
    const FileInfo* info;
    std::int32_t rowsReceived;
    bool changed;
    RowWatcher watcher;
};

std::int32_t storeStrip(std::uintptr_t callbackContext, HostBitmap* bitmap, void* stripBuffer,
                        std::int32_t, std::int32_t firstRow, std::int32_t rowCount, std::uintptr_t)
{
    auto* load = reinterpret_cast<RowLoad*>(callbackContext);
    if (!stripFitsDescription(*bitmap, *load->info, stripBuffer, rowCount)) {
        // A refused strip adds nothing to rowsReceived; the flag tells this stop from a failure of
        // the module's own.
        load->changed = true;
        return 0;
    }
    HostImage* image = load->image;
    if (image != nullptr) copyStripIntoImage(image, stripBuffer, firstRow, rowCount);
    // Counts rows as delivered, including ones copyStripIntoImage leaves out for lying outside the
    // image.
    load->rowsReceived += rowCount;
    tellRowsDone(load->watcher, load->rowsReceived, bitmap->height);
    return 1;
}

}  // namespace

LoadOutcome hostLoadWatched(const FilterEntries& entries, const char* fileName,
                            RuntimeContext* hostContext, HostImage* image, RowWatcher watcher)
{
    LoadOutcome outcome{};
    outcome.infoResult = hostDescribeFile(entries, fileName, hostContext, &outcome.info);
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
        // stripFitsDescription compares the bitmap with the description, so a record without
        // pixels needs the size as well.
        countedOnly.bitmap.width = outcome.info.width;
        countedOnly.bitmap.height = outcome.info.height;
        countedOnly.bitmap.rowOrder = topRowFirst;
    }
    RowLoad load{image, &outcome.info, 0, false, watcher};
    PageOptions pageOptions{};
    pageOptions.pageNumber = 1;
    LoadRequest request = hostLoadRequest(fileName, &record->bitmap, storeStrip,
                                          reinterpret_cast<std::uintptr_t>(&load), hostContext,
                                          &pageOptions);
    outcome.loadResult = hostCallLoad(entries.loadEntry, &request);
    outcome.rowsReceived = load.rowsReceived;
    // Describing the file again costs another open, so it is done only when the load failed with
    // no rows counted and no strip refused.
    outcome.changedWhileRead =
        load.changed || (outcome.loadResult != Success && load.rowsReceived == 0 &&
                         describedOtherwise(entries, fileName, hostContext, outcome.info));
    return outcome;
}

bool loadSucceeded(const LoadOutcome& outcome)
{
    // When the description fails, loadResult keeps its initial 0, so it proves nothing without
    // infoResult.
    return outcome.infoResult == Success && outcome.loadResult == Success;
}

bool stripFitsDescription(const HostBitmap& bitmap, const FileInfo& info, const void* stripBuffer,
                          std::int32_t rowCount)
{
    const bool hasPalette = bitmap.colorCount > 0;
    const bool wantsPalette = info.bitsPerPixel == 1 || info.bitsPerPixel == 8;
    // A file described at 1 bit that now arrives with 256 colors is refused, as 256 exceeds 2.
    const std::int32_t mostColors = info.bitsPerPixel == 1 ? 2 : 256;
    const std::int64_t rowBytes = std::int64_t{rowCount} * hostRowStride(info.width, info.bitsPerPixel);
    const std::int32_t bufferBytes = kernelBlockSize(stripBuffer);
    return bitmap.width == info.width && bitmap.height == info.height && hasPalette == wantsPalette &&
           bitmap.colorCount <= mostColors && bufferBytes >= 0 && bufferBytes >= rowBytes;
}

bool describedOtherwise(const FilterEntries& entries, const char* fileName, RuntimeContext* hostContext,
                        const FileInfo& before)
{
    FileInfo now{};
    // The file could be described before, so failing to describe it now counts as a change.
    if (hostDescribeFile(entries, fileName, hostContext, &now) != Success) return true;
    return now.formatCode != before.formatCode || now.width != before.width || now.height != before.height ||
           now.bitsPerPixel != before.bitsPerPixel || now.imageSize != before.imageSize;
}
