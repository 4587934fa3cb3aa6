// Who wants to hear how far a load or a save has come, row by row.
#pragma once

#include <cstdint>

struct RowWatcher {
    // Told after every strip; null: nobody listens.
    void (*rowsDone)(std::uintptr_t user, std::int32_t rowsDone, std::int32_t rowCount);
    std::uintptr_t user;
};

void tellRowsDone(const RowWatcher& watcher, std::int32_t rowsDone, std::int32_t rowCount);
