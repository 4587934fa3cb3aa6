#include "tools/pnmhost/engine/row_pipe.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

std::uint8_t* slotOf(RowPipe* pipe, std::int32_t row)
{
    return pipe->ring.data() +
           static_cast<std::size_t>(row % pipe->capacity) * static_cast<std::size_t>(pipe->bytesPerLine);
}

}  // namespace

bool openRowPipe(RowPipe* pipe, std::int32_t bytesPerLine, std::int32_t height, std::size_t ringBytes)
{
    const std::size_t perRow = std::max<std::size_t>(1, static_cast<std::size_t>(bytesPerLine));
    const auto fitting = static_cast<std::int32_t>(std::min<std::size_t>(ringBytes / perRow, 1 << 20));
    pipe->bytesPerLine = bytesPerLine;
    pipe->capacity = std::max(2, std::min(fitting, std::max(height, 2)));
    try {
        // Rows of width 0 hold no bytes, but their place in the ring must still be a real one.
        pipe->ring.assign(std::max<std::size_t>(1, static_cast<std::size_t>(pipe->capacity) * static_cast<std::size_t>(bytesPerLine)), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool putRow(RowPipe* pipe, std::int32_t row, const std::uint8_t* bytes)
{
    std::unique_lock<std::mutex> guard(pipe->lock);
    pipe->changed.wait(guard, [&] { return pipe->readerEnded || row - pipe->rowsFreed < pipe->capacity; });
    if (pipe->readerEnded) return false;
    // The slot is no reader's now: every row it held before was freed.
    guard.unlock();
    if (pipe->bytesPerLine > 0) std::memcpy(slotOf(pipe, row), bytes, static_cast<std::size_t>(pipe->bytesPerLine));
    guard.lock();
    pipe->rowsPut = row + 1;
    pipe->changed.notify_all();
    return true;
}

const std::uint8_t* takeRow(RowPipe* pipe, std::int32_t row)
{
    std::unique_lock<std::mutex> guard(pipe->lock);
    if (row < pipe->rowsFreed) return nullptr;
    if (row > pipe->rowsFreed) {
        pipe->rowsFreed = row;
        pipe->changed.notify_all();
    }
    pipe->changed.wait(guard, [&] { return pipe->writerEnded || pipe->rowsPut > row; });
    if (pipe->rowsPut <= row) return nullptr;
    // The writer does not touch this slot again until the row is freed.
    return slotOf(pipe, row);
}

void endWriting(RowPipe* pipe)
{
    const std::lock_guard<std::mutex> guard(pipe->lock);
    pipe->writerEnded = true;
    pipe->changed.notify_all();
}

void endReading(RowPipe* pipe)
{
    const std::lock_guard<std::mutex> guard(pipe->lock);
    pipe->readerEnded = true;
    pipe->changed.notify_all();
}
