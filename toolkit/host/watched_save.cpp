/*
 * Saves an image whose rows come from a RowSource, reporting progress on the way. hostSaveWatched
 * takes the ordinary save request and swaps in its own two conversion functions, with a
 * WatchedSave passed through convertParam2. beginWatched hands over to the host's usual begin,
 * while convertWatched fetches the rows and tells the watcher.
 */
#include "toolkit/host/watched_save.h"

#include "abi/host_records.h"
#include "toolkit/host/host_save.h"
#include "toolkit/host/protocol_check.h"

namespace {

// convertParam2 carries this; convertParam1 is the format image, as the host's begin reads it.
struct WatchedSave {
    const HostImage* format;
    RowSource rows;
    RowWatcher watcher;
};

const WatchedSave& watchedSaveOf(std::uintptr_t convertParam2)
{
    return *reinterpret_cast<const WatchedSave*>(convertParam2);
}

std::int32_t beginWatched(HostBitmap* bitmap, std::uintptr_t* convertContext, std::int32_t bitsPerPixel,
                          std::uint32_t* convertFlags, void** stripBuffer, std::int32_t rowsPerStrip,
                          std::uintptr_t convertParam1, std::uintptr_t, std::uintptr_t* extraData)
{
    // The host's begin gets 0 for convertParam2, as the WatchedSave there concerns convertWatched
    // alone.
    return hostBeginConvert(bitmap, convertContext, bitsPerPixel, convertFlags, stripBuffer,
                            rowsPerStrip, convertParam1, 0, extraData);
}

std::int32_t convertWatched(HostBitmap* bitmap, std::uintptr_t convertContext, void* stripBuffer,
                            std::int32_t firstStoredRow, std::int32_t rowsPerStrip, std::uint32_t,
                            std::uintptr_t, std::uintptr_t convertParam2, std::uintptr_t)
{
    const WatchedSave& save = watchedSaveOf(convertParam2);
    const std::int32_t answer =
        hostConvertStripFrom(convertContext, stripBuffer, firstStoredRow, rowsPerStrip, *save.format, save.rows);
    const std::int32_t height = bitmap->height;
    // The module asks for stored rows; a bottom-first bitmap counts down, but the rows done are
    // as many either way.
    const std::int32_t fromTop = bitmap->rowOrder == bottomRowFirst ? height - 1 - firstStoredRow : firstStoredRow;
    // With height 10 and strips of 4, stored row 9 of a bottom-first bitmap is 0 from the top, so
    // 4 rows are done. A top-first strip at row 8 gives 12, which is cut to 10.
    std::int32_t done = fromTop + rowsPerStrip;
    if (done > height) done = height;
    tellRowsDone(save.watcher, done, height);
    return answer;
}

}  // namespace

std::int32_t hostSaveWatched(SaveEntryFunction saveEntry, const char* fileName, std::int32_t formatCode,
                             std::int32_t bitsPerPixel, RuntimeContext* hostContext, HostImage* format,
                             RowSource rows, RowWatcher watcher)
{
    // The request holds only this local's address, so it must outlive the hostCallSave below.
    WatchedSave save{format, rows, watcher};
    SaveRequest request = hostSaveRequest(fileName, formatCode, bitsPerPixel, hostContext, format);
    request.convertParam2 = reinterpret_cast<std::uintptr_t>(&save);
    request.beginConvert = beginWatched;
    request.convertStrip = convertWatched;
    return hostCallSave(saveEntry, &request);
}
