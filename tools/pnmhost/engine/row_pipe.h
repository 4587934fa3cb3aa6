// Rows handed from a load on one thread to a save on another through a ring of a few rows, so
// that converting a file never holds the whole image. Rows go in and come out in order, top row
// first; a row taken frees every row before it.
//
// The two sides meet through the ring's two counters alone; a side sleeps only when it cannot go
// on (the ring full for the writer, empty for the reader), and the other side wakes it once half
// the ring has changed hands (half full, half empty) or when it ends. Waking a thread is a call
// into the system (and under wine a round trip to its server), so rows change hands in batches
// of half a ring, not one at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct RowPipe {
    std::vector<std::uint8_t> ring;  // `capacity` rows of `bytesPerLine` bytes
    std::int32_t bytesPerLine = 0;
    std::int32_t capacity = 0;
    std::int32_t batch = 0;                  // rows a sleeping side waits for: half the ring
    std::atomic<std::int32_t> rowsPut{0};    // rows 0 .. rowsPut - 1 went in
    std::atomic<std::int32_t> rowsFreed{0};  // rows before this one were taken and are no longer needed
    std::atomic<bool> writerEnded{false};
    std::atomic<bool> readerEnded{false};
    // Only for sleeping and waking: a side that sleeps says so, so that the other wakes it
    // only then.
    std::mutex lock;
    std::condition_variable rowsCame;  // the reader sleeps on it
    std::condition_variable roomMade;  // the writer sleeps on it
    std::atomic<bool> readerAsleep{false};
    std::atomic<bool> writerAsleep{false};
};

// Room for about `ringBytes` bytes of rows, at least two; false when that cannot be had.
bool openRowPipe(RowPipe* pipe, std::int32_t bytesPerLine, std::int32_t height, std::size_t ringBytes);
// Puts row `row` (the next one), waiting for room. False once the reader ended: nobody takes it.
bool putRow(RowPipe* pipe, std::int32_t row, const std::uint8_t* bytes);
// putRow in two steps, for a writer that makes the row in its place: the slot of row `row` (the
// next one), once there is room, or null once the reader ended; then publishRow hands it over.
std::uint8_t* slotToFill(RowPipe* pipe, std::int32_t row);
void publishRow(RowPipe* pipe, std::int32_t row);
// Row `row`, waiting until it is in; the rows before it are freed. Null when the writer ended
// before putting it, or for a row that was freed already.
const std::uint8_t* takeRow(RowPipe* pipe, std::int32_t row);
// No more rows will come / be taken; the other side stops waiting. A side may still be inside
// a call when the other ends: the pipe is destroyed only after both sides are done with it.
void endWriting(RowPipe* pipe);
void endReading(RowPipe* pipe);
