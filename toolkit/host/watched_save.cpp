/*
 * Wraps the host's two conversion functions so that a watcher can follow a save. hostSaveWatched
 * builds the usual request, then puts its own callbacks and a pointer to the watcher into it. Each
 * wrapper hands the work to the host's function, and convertWatched then works out the finished
 * rows from the strip's position, so no running count is kept between calls.
 */
#include "toolkit/host/watched_save.h"

#include "abi/host_records.h"
#include "toolkit/host/host_convert.h"
#include "toolkit/host/host_save.h"
#include "toolkit/host/protocol_check.h"

namespace {

// convertParam2 carries this; the host's own functions get none.
struct WatchedSave {
    RowWatcher watcher;
};

const WatchedSave& saveOf(std::uintptr_t convertParam2)
{
    // Valid only for a request whose convertParam2 was set by hostSaveWatched.
    return *reinterpret_cast<const WatchedSave*>(convertParam2);
}

std::int32_t beginWatched(HostBitmap* bitmap, std::uintptr_t* convertContext, std::int32_t bitsPerPixel,
                          std::uint32_t* convertFlags, void** stripBuffer, std::int32_t rowsPerStrip,
                          std::uintptr_t convertParam1, std::uintptr_t, std::uintptr_t* extraData)
{
    return hostBeginConvert(bitmap, convertContext, bitsPerPixel, convertFlags, stripBuffer,
                            rowsPerStrip, convertParam1, 0, extraData);
}

std::int32_t convertWatched(HostBitmap* bitmap, std::uintptr_t convertContext, void* stripBuffer,
                            std::int32_t firstStoredRow, std::int32_t rowsPerStrip,
                            std::uint32_t convertFlags, std::uintptr_t convertParam1,
                            std::uintptr_t convertParam2, std::uintptr_t extraData)
{
    const std::int32_t answer =
        hostConvertStrip(bitmap, convertContext, stripBuffer, firstStoredRow, rowsPerStrip,
                         convertFlags, convertParam1, 0, extraData);
    const std::int32_t height = bitmap->height;
    // The module asks for stored rows; a bottom-first bitmap counts down, but the rows done are
    // as many either way.
    const std::int32_t fromTop = bitmap->rowOrder == bottomRowFirst ? height - 1 - firstStoredRow : firstStoredRow;
    // The last strip may be shorter than rowsPerStrip, hence the cap. With 100 rows, strips of 64
    // and bottom row first, stored row 99 gives 0 + 64 = 64; stored row 35 gives 64 + 64 = 128,
    // capped to 100.
    std::int32_t done = fromTop + rowsPerStrip;
    if (done > height) done = height;
    tellRowsDone(saveOf(convertParam2).watcher, done, height);
    return answer;
}

}  // namespace

std::int32_t hostSaveWatched(const FilterEntries& entries, const char* fileName,
                             std::int32_t formatCode, std::int32_t bitsPerPixel,
                             RuntimeContext* hostContext, HostImage* image, RowWatcher watcher)
{
    // Lives on this stack frame, which is enough because the callbacks run inside hostCallSave.
    WatchedSave save{watcher};
    SaveRequest request = hostSaveRequest(fileName, formatCode, bitsPerPixel, hostContext, image);
    // These three fields belong together: the wrappers replace the request's own callbacks, and
    // convertWatched reads the watcher through convertParam2.
    request.convertParam2 = reinterpret_cast<std::uintptr_t>(&save);
    request.beginConvert = beginWatched;
    request.convertStrip = convertWatched;
    return hostCallSave(entries.saveEntry, &request);
}
