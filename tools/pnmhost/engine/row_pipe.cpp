#include "tools/pnmhost/engine/row_pipe.h"

#include <algorithm>
#include <cstring>
#include <new>

// Each side writes one counter and reads the other's; the row bytes are published by the store
// of rowsPut and given back by the store of rowsFreed. A side about to sleep raises its flag and
// then looks at the other's counter, while the other stores its counter and then looks at the
// flag: with both orders sequentially consistent, at least one of the two sees the other, so no
// wake-up is lost. The lock only makes "looked, then slept" one step for the one being woken.

namespace {

std::uint8_t* slotOf(RowPipe* pipe, std::int32_t row)
{
    return pipe->ring.data() +
           static_cast<std::size_t>(row % pipe->capacity) * static_cast<std::size_t>(pipe->bytesPerLine);
}

template <typename Ready>
void sleepUntil(RowPipe* pipe, std::atomic<bool>* asleep, std::condition_variable* bell, Ready ready)
{
    std::unique_lock<std::mutex> guard(pipe->lock);
    for (;;) {
        asleep->store(true);
        if (ready()) break;
        bell->wait(guard);
    }
    asleep->store(false);
}

void wake(RowPipe* pipe, std::atomic<bool>* asleep, std::condition_variable* bell)
{
    {
        const std::lock_guard<std::mutex> guard(pipe->lock);
        // Cleared here, so that the rows put while the sleeper gets going ring no second time.
        if (!asleep->exchange(false)) return;
    }
    bell->notify_one();
}

}  // namespace

bool openRowPipe(RowPipe* pipe, std::int32_t bytesPerLine, std::int32_t height, std::size_t ringBytes)
{
    const std::size_t perRow = std::max<std::size_t>(1, static_cast<std::size_t>(bytesPerLine));
    const auto fitting = static_cast<std::int32_t>(std::min<std::size_t>(ringBytes / perRow, 1 << 20));
    pipe->bytesPerLine = bytesPerLine;
    pipe->capacity = std::max(2, std::min(fitting, std::max(height, 2)));
    pipe->batch = (pipe->capacity + 1) / 2;
    try {
        // Rows of width 0 hold no bytes, but their place in the ring must still be a real one.
        pipe->ring.assign(std::max<std::size_t>(1, static_cast<std::size_t>(pipe->capacity) * static_cast<std::size_t>(bytesPerLine)), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::uint8_t* slotToFill(RowPipe* pipe, std::int32_t row)
{
    const auto roomOrEnd = [&] { return pipe->readerEnded.load() || row - pipe->rowsFreed.load() < pipe->capacity; };
    if (!roomOrEnd()) sleepUntil(pipe, &pipe->writerAsleep, &pipe->roomMade, roomOrEnd);
    if (pipe->readerEnded.load()) return nullptr;
    // The slot is no reader's now: every row it held before was freed.
    return slotOf(pipe, row);
}

void publishRow(RowPipe* pipe, std::int32_t row)
{
    pipe->rowsPut.store(row + 1);
    if (pipe->readerAsleep.load() && row + 1 - pipe->rowsFreed.load() >= pipe->batch) {
        wake(pipe, &pipe->readerAsleep, &pipe->rowsCame);
    }
}

bool putRow(RowPipe* pipe, std::int32_t row, const std::uint8_t* bytes)
{
    std::uint8_t* slot = slotToFill(pipe, row);
    if (slot == nullptr) return false;
    if (pipe->bytesPerLine > 0) std::memcpy(slot, bytes, static_cast<std::size_t>(pipe->bytesPerLine));
    publishRow(pipe, row);
    return true;
}

const std::uint8_t* takeRow(RowPipe* pipe, std::int32_t row)
{
    // Only this side moves rowsFreed.
    const std::int32_t freed = pipe->rowsFreed.load(std::memory_order_relaxed);
    if (row < freed) return nullptr;
    if (row > freed) {
        pipe->rowsFreed.store(row);
        if (pipe->writerAsleep.load() && pipe->capacity - (pipe->rowsPut.load() - row) >= pipe->batch) {
            wake(pipe, &pipe->writerAsleep, &pipe->roomMade);
        }
    }
    const auto inOrEnd = [&] { return pipe->rowsPut.load() > row || pipe->writerEnded.load(); };
    if (!inOrEnd()) sleepUntil(pipe, &pipe->readerAsleep, &pipe->rowsCame, inOrEnd);
    if (pipe->rowsPut.load() <= row) return nullptr;
    // The writer does not touch this slot again until the row is freed.
    return slotOf(pipe, row);
}

void endWriting(RowPipe* pipe)
{
    pipe->writerEnded.store(true);
    wake(pipe, &pipe->readerAsleep, &pipe->rowsCame);
}

void endReading(RowPipe* pipe)
{
    pipe->readerEnded.store(true);
    wake(pipe, &pipe->writerAsleep, &pipe->roomMade);
}
