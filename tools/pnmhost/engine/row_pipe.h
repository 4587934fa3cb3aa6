// Rows handed from a load on one thread to a save on another through a ring of a few rows, so
// that converting a file never holds the whole image. Rows go in and come out in order, top row
// first; a row taken frees every row before it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct RowPipe {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::uint8_t> ring;  // `capacity` rows of `bytesPerLine` bytes
    std::int32_t bytesPerLine = 0;
    std::int32_t capacity = 0;
    std::int32_t rowsPut = 0;    // rows 0 .. rowsPut - 1 went in
    std::int32_t rowsFreed = 0;  // rows before this one were taken and are no longer needed
    bool writerEnded = false;
    bool readerEnded = false;
};

// Room for about `ringBytes` bytes of rows, at least two; false when that cannot be had.
bool openRowPipe(RowPipe* pipe, std::int32_t bytesPerLine, std::int32_t height, std::size_t ringBytes);
// Puts row `row` (the next one), waiting for room. False once the reader ended: nobody takes it.
bool putRow(RowPipe* pipe, std::int32_t row, const std::uint8_t* bytes);
// Row `row`, waiting until it is in; the rows before it are freed. Null when the writer ended
// before putting it, or for a row that was freed already.
const std::uint8_t* takeRow(RowPipe* pipe, std::int32_t row);
// No more rows will come / be taken; the other side stops waiting.
void endWriting(RowPipe* pipe);
void endReading(RowPipe* pipe);
