/*
 * Passes progress on to the watcher's callback, if one is set.
 */
#include "toolkit/host/row_watcher.h"

void tellRowsDone(const RowWatcher& watcher, std::int32_t rowsDone, std::int32_t rowCount)
{
    if (watcher.rowsDone != nullptr) watcher.rowsDone(watcher.user, rowsDone, rowCount);
}
